#pragma once
// Per-pixel accumulators of the adjustments, monitors and test scans: one
// unsigned 32-bit sum per position plus the number of lines added into it.
// All value arithmetic wraps modulo 2^32 and comparisons are unsigned.
// A plain value object without locking: one thread uses it at a time.
#include <windows.h>
#include <vector>

// Spreads `items` over `buckets` (buckets <= items) with an error
// accumulator, so that the counts differ by at most one and the larger ones
// sit in the middle: 7 over 3 gives 2 3 2. Returns `buckets` counts.
std::vector<int> SpreadCounts(int items, int buckets);

class CSumBuf {
public:
    CSumBuf() = default;
    explicit CSumBuf(int nSize);
    CSumBuf(const CSumBuf& src) { Copy(src); }
    CSumBuf& operator=(const CSumBuf& src) { Copy(src); return *this; }
    virtual ~CSumBuf() = default;

    // Array part, as the class library's arrays name it.
    int GetSize() const { return (int)m_values.size(); }
    void SetSize(int nSize) { m_values.resize(nSize > 0 ? (size_t)nSize : 0, 0); }
    bool IsEmpty() const { return m_values.empty(); }
    void RemoveAll() { m_values.clear(); }
    UINT GetAt(int i) const { return m_values[(size_t)i]; }
    void SetAt(int i, UINT v) { m_values[(size_t)i] = v; }
    UINT& ElementAt(int i) { return m_values[(size_t)i]; }
    UINT operator[](int i) const { return m_values[(size_t)i]; }
    UINT& operator[](int i) { return m_values[(size_t)i]; }
    const UINT* GetData() const { return m_values.empty() ? nullptr : m_values.data(); }
    UINT* GetData() { return m_values.empty() ? nullptr : m_values.data(); }

    void Copy(const CSumBuf& src);
    void Zero();
    void Fill(UINT value);

    // A line always counts, even when none of its samples fit.
    void AddLine8(const BYTE* line, int count);
    void AddLines8(const BYTE* first, int count, int stride, UINT lines);
    void AddLine16(const WORD* line, int count);
    void AddLines16(const WORD* first, int count, int stride, UINT lines);
    // An empty buffer takes the other's size first.
    void Add(const CSumBuf& other);

    // The binary operations below walk over this buffer's size; positions
    // that the other buffer does not have count as 0 there.
    void Subtract(const CSumBuf& other);
    void SubtractValues(const CSumBuf& other);
    void SubtractFloor(const CSumBuf& other, UINT floor);
    void Multiply(UINT factor);
    // A zero divisor leaves the values as they are.
    void Divide(UINT divisor);
    void DivideBy(const CSumBuf& divisor);
    void Normalize();
    void Reverse();

    UINT GetMax(int* pIndex = nullptr) const;
    UINT GetMin(int* pIndex = nullptr) const;
    // A negative count runs to the end; the range is kept inside the buffer.
    UINT GetMaxIn(int first, int count) const;
    UINT GetMinIn(int first, int count) const;
    UINT GetSum() const;
    UINT GetAverage() const;

    void SplitHalves(CSumBuf& first, CSumBuf& second) const;
    void SplitThirds(CSumBuf& first, CSumBuf& second, CSumBuf& third) const;
    void SplitPlanes(CSumBuf& first, CSumBuf& second, CSumBuf& third) const;
    void SplitPairs(CSumBuf& even, CSumBuf& odd) const;
    void SplitTriples(CSumBuf& first, CSumBuf& second, CSumBuf& third) const;
    void Concat(const CSumBuf& a, const CSumBuf& b);

    // Resize modes for shrinking.
    enum {
        ResizeFirst = 0,
        ResizeMean = 1,
        ResizeMax = 2,
        ResizeMin = 3,
        ResizeMaxMinPairs = 4,
    };
    void Resize(int nNewSize, int mode);

    enum { SaveAsText = 0x4000 };
    // A file that cannot be opened is skipped without a word.
    void Save(const char* path, int mode) const;
    void SaveText(const char* path) const;

    int m_nLines = 0;

private:
    UINT OtherAt(const CSumBuf& other, int i) const
    {
        return i < other.GetSize() ? other.m_values[(size_t)i] : 0;
    }
    // [first, first + count) kept inside the buffer; empty when nothing is left.
    void ClampRange(int first, int count, const UINT** pBegin, const UINT** pEnd) const;
    void SplitContiguous(CSumBuf* const* parts, int nParts) const;
    void SplitInterleaved(CSumBuf* const* parts, int nParts) const;

    std::vector<UINT> m_values;
};
