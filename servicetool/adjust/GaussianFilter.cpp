/*
 * Gaussian kernels for every standard deviation from 1 to 199 are built once per line length, and
 * each output pixel is a kernel-weighted mean of the whole line, with the kernel chosen from the
 * pixel's position and the resolution. SmoothLine builds before applying, since Apply refuses to
 * run while no kernels exist.
 */
#include "GaussianFilter.h"

#include "ScanSaving.h"

#include <math.h>
#include <new>

CGaussianFilter::CGaussianFilter()
{
    for (int i = 0; i < KernelSlots; ++i) {
        m_pKernel[i] = nullptr;
        m_dKernelSum[i] = 0;
    }
    m_nTaps = 0;
    m_nBuilds = 0;
}

CGaussianFilter::~CGaussianFilter()
{
    Reset();
}

void CGaussianFilter::Reset()
{
    for (int i = 0; i < KernelSlots; ++i) {
        delete[] m_pKernel[i];
        m_pKernel[i] = nullptr;
        m_dKernelSum[i] = 0;
    }
    m_nTaps = 0;
}

int CGaussianFilter::BuildKernels(int n)
{
    if (n < 0)
        n = 0;
    const INT32 taps = 2 * n + 1;
    // Same length as last time: the kernels still fit. An n of 0 still builds one-tap kernels, so
    // the tap count stays nonzero.
    if (m_nTaps == taps)
        return 0;
    Reset();
    m_nTaps = taps;
    ++m_nBuilds;
    for (int sigma = 1; sigma < KernelSlots; ++sigma) {
        double* k = new (std::nothrow) double[(size_t)taps];
        if (!k) {
            Reset();
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return -1;
        }
        m_pKernel[sigma] = k;
        k[n] = 1.0;
        // The negative denominator gives exp(−j²/2σ²): for σ 2 and j 2 that is exp(−0.5) ≈ 0.607;
        // the centre tap is 1 and the stored sum divides out in Apply.
        const int denominator = -2 * sigma * sigma;
        double s = 0;
        for (int j = 1; j <= n; ++j) {
            const double v = exp((double)((long long)j * j) / (double)denominator);
            k[n + j] = v;
            k[n - j] = v;
            s += v;
        }
        m_dKernelSum[sigma] = 2 * s + 1;
    }
    return 0;
}

namespace {

// Position m folded into [0, n): mirrored about the first value (not
// repeated) and after the last (repeated).
inline int Fold(int m, int n)
{
    // A loop, not one step: a kernel spanning the whole line can reach n past an end, so with n 5,
    // m −5 folds to 5 and then to 4.
    while (m < 0 || m > n - 1)
        m = m < 0 ? -m : 2 * n - 1 - m;
    return m;
}

} // namespace

int CGaussianFilter::Apply(UINT* pOut, const UINT* pIn, int n, int nResolution)
{
    if (m_nTaps == 0)
        return -1;
    if (n < 0)
        n = 0;
    if (m_nTaps != 2 * n + 1 && BuildKernels(n) != 0)
        return -1;
    for (int i = 0; i < n; ++i) {
        int sigma = GetFilterSigma(i, n, nResolution);
        // Only built kernels: a resolution outside what the widths were
        // made for takes the nearest one.
        if (sigma < 1)
            sigma = 1;
        else if (sigma > KernelSlots - 1)
            sigma = KernelSlots - 1;
        const double* k = m_pKernel[sigma];
        double sum = 0;
        // Inside the line the taps need no folding; only the ends do.
        const int first = i - n;
        const int last = i + n;
        int t = first;
        for (; t < 0; ++t)
            sum += k[t - first] * (double)pIn[Fold(t, n)];
        const int inside = last < n - 1 ? last : n - 1;
        for (; t <= inside; ++t)
            sum += k[t - first] * (double)pIn[t];
        for (; t <= last; ++t)
            sum += k[t - first] * (double)pIn[Fold(t, n)];
        pOut[i] = (UINT)(INT32)(sum / m_dKernelSum[sigma]);
    }
    return 0;
}

int GetFilterSigma(int i, int n, int nResolution)
{
    // Position as a whole percent of the line; at 600 dpi a pixel at 15 % gets 600 × 10 / 300 =
    // 20, one at 50 % gets 22.
    const int p = n > 0 ? (int)((long long)i * 100 / n) : 0;
    const int v = ((p >= 11 && p <= 19) || (p >= 81 && p <= 89)) ? 10 : 11;
    return nResolution * v / 300;
}

void SmoothLine(CGaussianFilter& filter, CSumBuf& out, const CSumBuf& in, int nResolution)
{
    const int n = in.GetSize();
    int result = filter.BuildKernels(n);
    if (result == 0) {
        out.SetSize(n);
        result = filter.Apply(out.GetData(), in.GetData(), n, nResolution);
    }
    // A failure that set no system error is reported as out of memory.
    if (result != 0) {
        const DWORD error = GetLastError();
        ThrowFileError(error != ERROR_SUCCESS ? error : ERROR_NOT_ENOUGH_MEMORY);
    }
}
