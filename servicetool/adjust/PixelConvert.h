#pragma once
// Pixel converters of the scan reading and the adjustments. 12-bit samples
// come packed two into three bytes, low byte first: for b0 b1 b2, sample 0
// is b0 + (b1 & 0x0F) * 256 and sample 1 is (b1 >> 4) + b2 * 16.
#include <windows.h>

// count samples, the first landing in out[count - 1], the last in out[0].
void Unpack12Reverse(WORD* out, const BYTE* in, int count);
// A duplex line (count even): the even samples (one side, mirrored) fill
// the first half from its end, the odd ones (the other side) the second
// half from its start.
void Unpack12TwoSided(WORD* out, const BYTE* in, int count);
// The same places, each sample added to the sum there (modulo 2^32).
void AddUnpacked12Reverse(UINT* sums, const BYTE* in, int count);
void AddUnpacked12TwoSided(UINT* sums, const BYTE* in, int count);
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
