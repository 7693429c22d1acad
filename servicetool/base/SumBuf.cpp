/*
 * Keeps a row of unsigned per-column accumulators plus the count of lines added, summing image
 * lines column by column. Sums can then be combined, divided down by Normalize, split into
 * contiguous or interleaved parts, resized, searched for extremes or dumped to disk. Split steps
 * work on a copy so an output may be the input itself. SpreadCounts supplies the even distribution
 * that Resize uses.
 */
#include "SumBuf.h"
#include <algorithm>
#include <cstdio>

namespace {

// Largest and smallest of [b, e); an empty range gives 0 and 0xFFFFFFFF.
UINT MaxOf(const UINT* b, const UINT* e)
{
    UINT r = 0;
    for (; b < e; ++b)
        r = std::max(r, *b);
    return r;
}

UINT MinOf(const UINT* b, const UINT* e)
{
    UINT r = 0xFFFFFFFFu;
    for (; b < e; ++b)
        r = std::min(r, *b);
    return r;
}

// Adds only min(count, size) samples: a longer line's extra samples are ignored, and a shorter one
// leaves the tail unchanged.
template <class Sample>
void AddSamples(std::vector<UINT>& values, const Sample* line, int count)
{
    const int n = std::min(count, (int)values.size());
    for (int i = 0; i < n; ++i)
        values[(size_t)i] += line[i];
}

} // namespace

// Deals items over buckets in order, as evenly as the error term e allows; each item adds to
// exactly one count, so the counts sum to items. With items 5 and buckets 3, m1 = 4 and n1 = 2,
// and cur steps after the second and fourth item, giving {2, 2, 1}. No buckets gives an empty
// result.
std::vector<int> SpreadCounts(int items, int buckets)
{
    if (buckets <= 0)
        return {};
    std::vector<int> counts((size_t)buckets, 0);
    const int m1 = items - 1;
    const int n1 = buckets - 1;
    int e = 0;
    int cur = 0;
    for (int i = 0; i < items; ++i) {
        ++counts[(size_t)cur];
        if (e > 0) {
            e -= n1;
        } else if (e < 0 || m1 < 2 * n1) {
            e += m1 - n1;
            // The last item may step past the last bucket; nothing follows.
            if (cur < buckets - 1)
                ++cur;
        } else {
            e -= n1;
        }
    }
    return counts;
}

CSumBuf::CSumBuf(int nSize)
{
    SetSize(nSize);
}

void CSumBuf::Copy(const CSumBuf& src)
{
    if (this == &src)
        return;
    m_values = src.m_values;
    m_nLines = src.m_nLines;
}

void CSumBuf::Zero()
{
    // Zero also resets the line count; Fill leaves it.
    std::fill(m_values.begin(), m_values.end(), 0u);
    m_nLines = 0;
}

void CSumBuf::Fill(UINT value)
{
    std::fill(m_values.begin(), m_values.end(), value);
}

void CSumBuf::AddLine8(const BYTE* line, int count)
{
    AddSamples(m_values, line, count);
    // Each added line counts once toward the divisor used by Normalize and GetAverage.
    ++m_nLines;
}

void CSumBuf::AddLines8(const BYTE* first, int count, int stride, UINT lines)
{
    for (UINT k = 0; k < lines; ++k)
        AddLine8(first + (INT_PTR)k * stride, count);
}

void CSumBuf::AddLine16(const WORD* line, int count)
{
    AddSamples(m_values, line, count);
    ++m_nLines;
}

void CSumBuf::AddLines16(const WORD* first, int count, int stride, UINT lines)
{
    // The stride is in bytes: planes of an unpacked image need not be
    // word-aligned to each other.
    const BYTE* base = reinterpret_cast<const BYTE*>(first);
    for (UINT k = 0; k < lines; ++k)
        AddLine16(reinterpret_cast<const WORD*>(base + (INT_PTR)k * stride), count);
}

void CSumBuf::Add(const CSumBuf& other)
{
    // An empty buffer takes the other's size first, so Add can start a total.
    if (IsEmpty())
        SetSize(other.GetSize());
    for (int i = 0; i < GetSize(); ++i)
        m_values[(size_t)i] += OtherAt(other, i);
    m_nLines += other.m_nLines;
}

void CSumBuf::Subtract(const CSumBuf& other)
{
    for (int i = 0; i < GetSize(); ++i) {
        UINT v = m_values[(size_t)i];
        UINT o = OtherAt(other, i);
        // Saturates at 0: v = 5 minus o = 7 gives 0. The line count is then kept at least 1.
        m_values[(size_t)i] = v > o ? v - o : 0;
    }
    m_nLines -= other.m_nLines;
    if (m_nLines < 1)
        m_nLines = 1;
}

// Plain unsigned subtraction: a larger other value wraps around, and the line count is untouched.
void CSumBuf::SubtractValues(const CSumBuf& other)
{
    for (int i = 0; i < GetSize(); ++i)
        m_values[(size_t)i] -= OtherAt(other, i);
}

void CSumBuf::SubtractFloor(const CSumBuf& other, UINT floor)
{
    for (int i = 0; i < GetSize(); ++i) {
        UINT v = m_values[(size_t)i];
        UINT o = OtherAt(other, i);
        // The result is v - o only when it exceeds floor, otherwise floor. With v = 10, o = 4 and
        // floor = 8, the difference 6 is not above 8, so the result is 8.
        m_values[(size_t)i] = (v > o && v - o > floor) ? v - o : floor;
    }
}

void CSumBuf::Multiply(UINT factor)
{
    for (UINT& v : m_values)
        v *= factor;
}

void CSumBuf::Divide(UINT divisor)
{
    if (divisor == 0)
        return;
    for (UINT& v : m_values)
        v /= divisor;
}

void CSumBuf::DivideBy(const CSumBuf& divisor)
{
    for (int i = 0; i < GetSize(); ++i) {
        UINT d = OtherAt(divisor, i);
        // A zero divisor leaves that value as it was.
        if (d != 0)
            m_values[(size_t)i] /= d;
    }
}

void CSumBuf::Normalize()
{
    if (m_nLines == 1)
        return;
    const int n = m_nLines;
    m_nLines = 1;
    // A zero or negative count only resets the count to 1 and leaves the values as they were.
    if (n <= 0)
        return;
    const UINT half = (UINT)(n / 2);
    // Rounded division: a sum of 7 over 2 lines gives (7 + 1) / 2 = 4.
    for (UINT& v : m_values)
        v = (v + half) / (UINT)n;
}

void CSumBuf::Reverse()
{
    std::reverse(m_values.begin(), m_values.end());
}

UINT CSumBuf::GetMax(int* pIndex) const
{
    UINT best = 0;
    int at = 0;
    for (int i = 0; i < GetSize(); ++i) {
        // The strict comparison keeps the first index of equal maxima; an empty or all-zero buffer
        // gives 0 at index 0.
        if (m_values[(size_t)i] > best) {
            best = m_values[(size_t)i];
            at = i;
        }
    }
    if (pIndex)
        *pIndex = at;
    return best;
}

UINT CSumBuf::GetMin(int* pIndex) const
{
    UINT best = 0xFFFFFFFFu;
    int at = 0;
    for (int i = 0; i < GetSize(); ++i) {
        if (m_values[(size_t)i] < best) {
            best = m_values[(size_t)i];
            at = i;
        }
    }
    if (pIndex)
        *pIndex = at;
    return best;
}

void CSumBuf::ClampRange(int first, int count, const UINT** pBegin, const UINT** pEnd) const
{
    const int begin = std::min(std::max(first, 0), GetSize());
    // begin is clamped into [0, size] and end to size, with first + count summed in 64 bits; a
    // negative count reaches the end. For size 10, first 8 and count 5 give [8, 10), and first -3
    // and count 5 give [0, 2).
    const int end = count < 0 ? GetSize() : (int)std::min<INT64>((INT64)first + count, GetSize());
    *pBegin = m_values.data() + begin;
    *pEnd = m_values.data() + std::max(begin, end);
}

UINT CSumBuf::GetMaxIn(int first, int count) const
{
    const UINT *b, *e;
    ClampRange(first, count, &b, &e);
    return MaxOf(b, e);
}

UINT CSumBuf::GetMinIn(int first, int count) const
{
    const UINT *b, *e;
    ClampRange(first, count, &b, &e);
    return MinOf(b, e);
}

UINT CSumBuf::GetSum() const
{
    UINT sum = 0;
    for (UINT v : m_values)
        sum += v;
    return sum;
}

UINT CSumBuf::GetAverage() const
{
    // Divides by lines times values, with rounding: a sum of 100 over 2 lines of 10 values gives n
    // = 20 and (100 + 10) / 20 = 5.
    const UINT n = (UINT)m_nLines * (UINT)GetSize();
    if (n == 0)
        return 0;
    return (GetSum() + n / 2) / n;
}

void CSumBuf::SplitContiguous(CSumBuf* const* parts, int nParts) const
{
    // Each part gets size / nParts values, a remainder at the end is dropped, and every part keeps
    // the source line count.
    const int len = GetSize() / nParts;
    for (int p = 0; p < nParts; ++p) {
        CSumBuf& out = *parts[p];
        out.m_values.assign(m_values.begin() + (ptrdiff_t)p * len,
                            m_values.begin() + (ptrdiff_t)(p + 1) * len);
        out.m_nLines = m_nLines;
    }
}

void CSumBuf::SplitInterleaved(CSumBuf* const* parts, int nParts) const
{
    const int len = GetSize() / nParts;
    for (int p = 0; p < nParts; ++p) {
        CSumBuf& out = *parts[p];
        out.m_values.resize((size_t)len);
        for (int k = 0; k < len; ++k)
            out.m_values[(size_t)k] = m_values[(size_t)(k * nParts + p)];
        out.m_nLines = m_nLines;
    }
}

void CSumBuf::SplitHalves(CSumBuf& first, CSumBuf& second) const
{
    CSumBuf src(*this); // an output may be this buffer itself
    CSumBuf* parts[] = {&first, &second};
    src.SplitContiguous(parts, 2);
}

void CSumBuf::SplitThirds(CSumBuf& first, CSumBuf& second, CSumBuf& third) const
{
    CSumBuf src(*this);
    CSumBuf* parts[] = {&first, &second, &third};
    src.SplitContiguous(parts, 3);
}

void CSumBuf::SplitPlanes(CSumBuf& first, CSumBuf& second, CSumBuf& third) const
{
    SplitThirds(first, second, third);
}

void CSumBuf::SplitPairs(CSumBuf& even, CSumBuf& odd) const
{
    CSumBuf src(*this);
    CSumBuf* parts[] = {&even, &odd};
    src.SplitInterleaved(parts, 2);
}

void CSumBuf::SplitTriples(CSumBuf& first, CSumBuf& second, CSumBuf& third) const
{
    CSumBuf src(*this);
    CSumBuf* parts[] = {&first, &second, &third};
    src.SplitInterleaved(parts, 3);
}

void CSumBuf::Concat(const CSumBuf& a, const CSumBuf& b)
{
    // Built in a temporary so that a or b may be this buffer; the line count comes from a alone.
    std::vector<UINT> joined(a.m_values);
    joined.insert(joined.end(), b.m_values.begin(), b.m_values.end());
    const int lines = a.m_nLines;
    m_values.swap(joined);
    m_nLines = lines;
}

void CSumBuf::Resize(int nNewSize, int mode)
{
    if (nNewSize < 0)
        nNewSize = 0;
    const int oldSize = GetSize();
    if (nNewSize == oldSize)
        return;
    const std::vector<UINT> old(m_values);
    SetSize(nNewSize);
    if (nNewSize == 0 || oldSize == 0)
        return; // nothing to spread; growth from empty stays zero

    if (nNewSize > oldSize) {
        // Growth repeats each old value counts[j] times: 3 values grown to 5 give counts {2, 2,
        // 1}, so a b c becomes a a b b c.
        const std::vector<int> counts = SpreadCounts(nNewSize, oldSize);
        size_t pos = 0;
        for (int j = 0; j < oldSize; ++j)
            for (int k = 0; k < counts[(size_t)j]; ++k)
                m_values[pos++] = old[(size_t)j];
        return;
    }

    if (mode < ResizeFirst || mode > ResizeMaxMinPairs) {
        // Unknown mode: the first old values stay, already truncated.
        return;
    }
    // Shrinking groups the old values into nNewSize runs in order; start holds the run boundaries
    // as running sums of the counts.
    const std::vector<int> counts = SpreadCounts(oldSize, nNewSize);
    std::vector<size_t> start((size_t)nNewSize + 1, 0);
    for (int j = 0; j < nNewSize; ++j)
        start[(size_t)j + 1] = start[(size_t)j] + (size_t)counts[(size_t)j];

    auto maxOf = [&](size_t b, size_t e) { return MaxOf(old.data() + b, old.data() + e); };
    auto minOf = [&](size_t b, size_t e) { return MinOf(old.data() + b, old.data() + e); };

    // Each pair of slots is fed by two adjacent runs: the even slot gets their maximum, the odd
    // slot their minimum, and a lone last slot the maximum of its own run. For 5 values into 3
    // with runs {2, 2, 1}, slot 0 is the max of old 0..3, slot 1 the min of old 0..3, and slot 2
    // is old 4.
    if (mode == ResizeMaxMinPairs) {
        int j = 0;
        for (; j + 1 < nNewSize; j += 2) {
            const size_t b = start[(size_t)j], e = start[(size_t)j + 2];
            m_values[(size_t)j] = maxOf(b, e);
            m_values[(size_t)j + 1] = minOf(b, e);
        }
        if (j < nNewSize)
            m_values[(size_t)j] = maxOf(start[(size_t)j], start[(size_t)j + 1]);
        return;
    }

    for (int j = 0; j < nNewSize; ++j) {
        const size_t b = start[(size_t)j], e = start[(size_t)j + 1];
        const UINT count = (UINT)(e - b);
        UINT v = 0;
        switch (mode) {
        case ResizeFirst:
            v = old[b];
            break;
        case ResizeMean: {
            UINT sum = 0;
            for (size_t i = b; i < e; ++i)
                sum += old[i];
            // Rounded mean of the run: values 3 and 4 give (7 + 1) / 2 = 4.
            v = (sum + count / 2) / count;
            break;
        }
        case ResizeMax:
            v = maxOf(b, e);
            break;
        case ResizeMin:
            v = minOf(b, e);
            break;
        }
        m_values[(size_t)j] = v;
    }
}

void CSumBuf::Save(const char* path, int mode) const
{
    if (mode == SaveAsText) {
        SaveText(path);
        return;
    }
    FILE* f = fopen(path, "wb");
    if (!f)
        return;
    for (UINT v : m_values) {
        // Each value is written as 4 little-endian bytes whatever the host's byte order; a file
        // that cannot be opened is skipped without any report.
        const BYTE le[4] = {(BYTE)v, (BYTE)(v >> 8), (BYTE)(v >> 16), (BYTE)(v >> 24)};
        fwrite(le, 1, sizeof le, f);
    }
    fclose(f);
}

void CSumBuf::SaveText(const char* path) const
{
    // Text mode: each line ends in CR LF on disk. Values print signed, as
    // the tools that read these dumps expect.
    FILE* f = fopen(path, "w");
    if (!f)
        return;
    for (UINT v : m_values)
        fprintf(f, "%d\n", (int)v);
    fclose(f);
}
