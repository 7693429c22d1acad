#pragma once
// Pixel converters of the scan reading and the adjustments. 12-bit samples
// come packed two into three bytes, low byte first: for b0 b1 b2, sample 0
// is b0 + (b1 & 0x0F) * 256 and sample 1 is (b1 >> 4) + b2 * 16.
#include <windows.h>

#include <vector>

// count samples, the first landing in out[count - 1], the last in out[0].
void Unpack12Reverse(WORD* out, const BYTE* in, int count);
// A duplex line (count even): the even samples (one side, mirrored) fill
// the first half from its end, the odd ones (the other side) the second
// half from its start.
void Unpack12TwoSided(WORD* out, const BYTE* in, int count);
// The same into every nStep-th word: out[nStep × i] for each place i above
// (a step of 3 fills one plane of pixels of three samples).
void Unpack12Reverse(WORD* out, int nStep, const BYTE* in, int count);
void Unpack12TwoSided(WORD* out, int nStep, const BYTE* in, int count);
// Sums over lines of packed 12-bit samples: each line's bytes are added as
// they come (as sums of their nibbles, a loop over plain bytes), and the
// sums of the samples are made from them once at the end, for runs that
// start at a byte offset of the line, in the layouts above. Sums wrap
// modulo 2^32, as adding the samples one by one would. One at a time on a
// thread: the sums live in memory the thread keeps.
class CPackedLineSums {
public:
    CPackedLineSums(const CPackedLineSums&) = delete;
    CPackedLineSums& operator=(const CPackedLineSums&) = delete;
    // nBytes: the bytes of each line that are added.
    explicit CPackedLineSums(size_t nBytes);
    void AddLine(const BYTE* line);
    // sums[0 .. count - 1] set, as Unpack12Reverse / Unpack12TwoSided place
    // a run's samples.
    void SumsReverse(UINT* sums, size_t offset, int count);
    void SumsTwoSided(UINT* sums, size_t offset, int count);

private:
    void Carry();
    size_t m_nBytes;
    // Memory of this thread kept from call to call: a direct read's sums
    // are warm memory, not fresh pages touched for every read.
    WORD* m_lo16;  // since the last carry
    WORD* m_hi16;
    UINT* m_lo;
    UINT* m_hi;
    int m_nPending = 0;
};
// count pixels of three samples, one from each plane in the order given.
template <class T>
void InterleaveThree(T* out, const T* a, const T* b, const T* c, int count)
{
    for (int x = 0; x < count; ++x) {
        out[3 * x] = a[x];
        out[3 * x + 1] = b[x];
        out[3 * x + 2] = c[x];
    }
}
// Gains in 1/256: (target × 256) / value; zero values stay 0.
void MakeShadingGain(UINT* values, int count, UINT target);
// (value - black) × gain / 256, clamped to 0..4095, into the low 16 bits of
// each value. Nothing happens when a pointer is null.
void ApplyShadingCorrection(UINT* values, const UINT* gains, const UINT* blacks, int count);

class CSumBuf;
struct tagSETTING;
// The per-position means of whole lines of packed 12-bit samples laid out
// as the setting says (sides, planes, pixels, bytes per line, sensor mode).
// FALSE (sum untouched) when a line is too short for its samples.
BOOL AveragePackedLines(CSumBuf& sum, const BYTE* page, INT_PTR lines, const tagSETTING& setting);
