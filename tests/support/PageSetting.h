#pragma once
// The setting of an 8-bit page as the scanner sends it (samples 1 or 3,
// both sides' bytes alternating in duplex), for tests and benches of the
// test scan's save.
#include "Setting.h"

inline tagSETTING EightBitPageSetting(int pixels, int samples, BOOL duplex, int lines, int dpi)
{
    tagSETTING s = {};
    s.wXResolution = s.wYResolution = (WORD)dpi;
    s.wBitsPerSample = 8;
    s.wImageType = (WORD)samples;
    s.bDuplex = duplex;
    s.nPixelsPerLine = pixels;
    s.nBytesPerLine = BytesPerLine(pixels, 8, samples, duplex);
    s.nLines = lines;
    return s;
}
