#include "PixelConvert.h"

namespace {

// The samples of a packed run in the order of the reverse layout: put(i, v)
// for each, the first landing at count - 1.
template <class Put>
void EachReverse(const BYTE* in, int count, Put put)
{
    int i = 0;
    int at = count - 1;
    for (; i + 1 < count; i += 2, in += 3, at -= 2) {
        put(at, (UINT)(in[0] | (in[1] & 0x0F) << 8));
        put(at - 1, (UINT)(in[1] >> 4 | in[2] << 4));
    }
    if (i < count)
        put(at, (UINT)(in[0] | (in[1] & 0x0F) << 8));
}

template <class Put>
void EachTwoSided(const BYTE* in, int count, Put put)
{
    const int h = count / 2;
    for (int k = 0; k < h; ++k, in += 3) {
        put(h - 1 - k, (UINT)(in[0] | (in[1] & 0x0F) << 8));
        put(h + k, (UINT)(in[1] >> 4 | in[2] << 4));
    }
}

} // namespace

void Unpack12Reverse(WORD* out, const BYTE* in, int count)
{
    EachReverse(in, count, [out](int at, UINT v) { out[at] = (WORD)v; });
}

void Unpack12TwoSided(WORD* out, const BYTE* in, int count)
{
    EachTwoSided(in, count, [out](int at, UINT v) { out[at] = (WORD)v; });
}

void AddUnpacked12Reverse(UINT* sums, const BYTE* in, int count)
{
    EachReverse(in, count, [sums](int at, UINT v) { sums[at] += v; });
}

void AddUnpacked12TwoSided(UINT* sums, const BYTE* in, int count)
{
    EachTwoSided(in, count, [sums](int at, UINT v) { sums[at] += v; });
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
