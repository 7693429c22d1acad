#pragma once
// Gaussian smoothing of the light-guide ratio lines. The kernel width
// narrows a little in two bands of the line (10 instead of 11 pixels at
// 300 dpi) and every kernel spans the whole line, mirrored at both ends.
#include "SumBuf.h"

#include <windows.h>

// Kernels of standard deviation 1 to 199 pixels, each 2n + 1 taps for a line
// of n values; kept until the line length changes.
struct CGaussianFilter {
    enum { KernelSlots = 200 };

    CGaussianFilter();
    ~CGaussianFilter();
    CGaussianFilter(const CGaussianFilter&) = delete;
    CGaussianFilter& operator=(const CGaussianFilter&) = delete;

    // Frees every kernel; sums and tap count 0.
    void Reset();
    // 0, or -1 (everything freed) when memory ran out. Kernels already built
    // for this line length stay.
    int BuildKernels(int n);
    // out[i] for i < n from in[0..n); 0, or -1 without kernels (or when a
    // rebuild for another length fails).
    int Apply(UINT* pOut, const UINT* pIn, int n, int nResolution);

    double* m_pKernel[KernelSlots];  // slot 0 never built
    double m_dKernelSum[KernelSlots];
    INT32 m_nTaps;                   // 0 while no kernels exist
    int m_nBuilds;                   // times the kernels were built
};

// The standard deviation, in pixels, of the kernel at position i of n.
int GetFilterSigma(int i, int n, int nResolution);

// The input smoothed into the output (sized to the input); a failure throws
// a CCmdError with the system's error text.
void SmoothLine(CGaussianFilter& filter, CSumBuf& out, const CSumBuf& in, int nResolution);
