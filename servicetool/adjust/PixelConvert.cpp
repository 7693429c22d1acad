#include "PixelConvert.h"

#include <algorithm>

namespace {

// Pair m of a packed run is bytes 3m .. 3m + 2: its first sample is byte 0
// and the low nibble of byte 1, its second the high nibble of byte 1 and
// byte 2.
struct PackedBytes {
    const BYTE* in;
    UINT First(int m) const { return (UINT)(in[3 * m] | (in[3 * m + 1] & 0x0F) << 8); }
    UINT Second(int m) const { return (UINT)(in[3 * m + 1] >> 4 | in[3 * m + 2] << 4); }
};

// The same pairs from sums over lines of each byte's low and high nibble:
// a sum of samples is the sum of its nibbles' sums, each at its weight.
struct NibbleSums {
    const UINT* lo;
    const UINT* hi;
    UINT First(int m) const { return lo[3 * m] + 16 * hi[3 * m] + 256 * lo[3 * m + 1]; }
    UINT Second(int m) const { return hi[3 * m + 1] + 16 * lo[3 * m + 2] + 256 * hi[3 * m + 2]; }
};

// The samples of a run in the order of the reverse layout: put(i, v) for
// each, the first landing at count - 1.
template <class Source, class Put>
void EachReverse(const Source& src, int count, Put put)
{
    int m = 0;
    int at = count - 1;
    for (; 2 * m + 1 < count; ++m, at -= 2) {
        put(at, src.First(m));
        put(at - 1, src.Second(m));
    }
    if (2 * m < count)
        put(at, src.First(m));
}

template <class Source, class Put>
void EachTwoSided(const Source& src, int count, Put put)
{
    const int h = count / 2;
    for (int k = 0; k < h; ++k) {
        put(h - 1 - k, src.First(k));
        put(h + k, src.Second(k));
    }
}

// lo[i] += in[i] & 15, hi[i] += in[i] >> 4: the one loop that runs over
// every byte of every line, so it is left to the compiler to vectorise.
__attribute__((optimize("tree-vectorize"))) void AddNibbles(WORD* __restrict lo, WORD* __restrict hi,
                                                              const BYTE* __restrict in, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        lo[i] = (WORD)(lo[i] + (in[i] & 0x0F));
        hi[i] = (WORD)(hi[i] + (in[i] >> 4));
    }
}

} // namespace

void Unpack12Reverse(WORD* out, const BYTE* in, int count)
{
    Unpack12Reverse(out, 1, in, count);
}

void Unpack12TwoSided(WORD* out, const BYTE* in, int count)
{
    Unpack12TwoSided(out, 1, in, count);
}

void Unpack12Reverse(WORD* out, int nStep, const BYTE* in, int count)
{
    EachReverse(PackedBytes{in}, count, [out, nStep](int at, UINT v) { out[(INT_PTR)nStep * at] = (WORD)v; });
}

void Unpack12TwoSided(WORD* out, int nStep, const BYTE* in, int count)
{
    EachTwoSided(PackedBytes{in}, count, [out, nStep](int at, UINT v) { out[(INT_PTR)nStep * at] = (WORD)v; });
}

namespace {

struct NibbleStore {
    std::vector<WORD> small;
    std::vector<UINT> large;
};

} // namespace

CPackedLineSums::CPackedLineSums(size_t nBytes) : m_nBytes(nBytes)
{
    static thread_local NibbleStore store;
    if (store.small.size() < 2 * nBytes) {
        store.small.resize(2 * nBytes);
        store.large.resize(2 * nBytes);
    }
    std::fill(store.small.begin(), store.small.begin() + (std::ptrdiff_t)(2 * nBytes), (WORD)0);
    std::fill(store.large.begin(), store.large.begin() + (std::ptrdiff_t)(2 * nBytes), 0u);
    m_lo16 = store.small.data();
    m_hi16 = m_lo16 + nBytes;
    m_lo = store.large.data();
    m_hi = m_lo + nBytes;
}

void CPackedLineSums::AddLine(const BYTE* line)
{
    AddNibbles(m_lo16, m_hi16, line, m_nBytes);
    // A 16-bit nibble sum holds 4369 lines of 15: carried on well before.
    if (++m_nPending == 4096)
        Carry();
}

void CPackedLineSums::Carry()
{
    for (size_t i = 0; i < m_nBytes; ++i) {
        m_lo[i] += m_lo16[i];
        m_hi[i] += m_hi16[i];
        m_lo16[i] = 0;
        m_hi16[i] = 0;
    }
    m_nPending = 0;
}

void CPackedLineSums::SumsReverse(UINT* sums, size_t offset, int count)
{
    if (m_nPending)
        Carry();
    EachReverse(NibbleSums{m_lo + offset, m_hi + offset}, count,
                [sums](int at, UINT v) { sums[at] = v; });
}

void CPackedLineSums::SumsTwoSided(UINT* sums, size_t offset, int count)
{
    if (m_nPending)
        Carry();
    EachTwoSided(NibbleSums{m_lo + offset, m_hi + offset}, count,
                 [sums](int at, UINT v) { sums[at] = v; });
}

void MakeShadingGain(UINT* values, int count, UINT target)
{
    const UINT scaled = target * 256u;
    for (int i = 0; i < count; ++i)
        if (values[i])
            values[i] = scaled / values[i];
}

void ApplyShadingCorrection(UINT* values, const UINT* gains, const UINT* blacks, int count)
{
    if (!values || !gains || !blacks)
        return;
    for (int i = 0; i < count; ++i) {
        INT32 d = (INT32)(values[i] - blacks[i]);
        if (d < 0)
            d = 0;
        // 64 bits: a 12-bit level times a gain of 2^20 passes 32 bits.
        LONGLONG c = ((LONGLONG)d * (LONGLONG)gains[i]) >> 8;
        if (c < 0)
            c = 0;
        if (c > 4095)
            c = 4095;
        values[i] = (values[i] & 0xFFFF0000u) | (UINT)c;
    }
}
