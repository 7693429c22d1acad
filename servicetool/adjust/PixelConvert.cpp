#include "PixelConvert.h"

void Unpack12Reverse(WORD* out, const BYTE* in, int count)
{
    int i = 0;
    WORD* dst = out + count - 1;
    for (; i + 1 < count; i += 2, in += 3, dst -= 2) {
        dst[0] = (WORD)(in[0] | (in[1] & 0x0F) << 8);
        dst[-1] = (WORD)(in[1] >> 4 | in[2] << 4);
    }
    if (i < count)
        *dst = (WORD)(in[0] | (in[1] & 0x0F) << 8);
}

void Unpack12TwoSided(WORD* out, const BYTE* in, int count)
{
    const int h = count / 2;
    for (int k = 0; k < h; ++k, in += 3) {
        out[h - 1 - k] = (WORD)(in[0] | (in[1] & 0x0F) << 8);
        out[h + k] = (WORD)(in[1] >> 4 | in[2] << 4);
    }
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
