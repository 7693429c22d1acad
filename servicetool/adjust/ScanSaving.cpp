/*
 * Turns one scanned page's raw bytes into a BMP file. Each public Save routine passes its mode to
 * SavePage. SavePage checks the setting against that mode's kModes row and checks the buffer
 * length against the bytes per line. It then gives SaveBitmapRows a callback that converts one
 * scanner line at a time, using InterleavePlanes, SplitSides or SplitSidesColor to put
 * plane-ordered or side-interleaved bytes into BMP pixel order. Every failure throws a
 * heap-allocated CCmdError.
 */
#include "ScanSaving.h"

#include "CmdError.h"
#include "DebugLog.h"
#include "ImageWriters.h"
#include "PixelConvert.h"

#include <string.h>

namespace {

// Indexes kModes, so the enumerators must stay in the same order as the table rows.
enum Mode { SimplexGray, SimplexColor, DuplexGray, DuplexColor };

struct ModeInfo {
    const char* pszName;
    int nSamples;
    BOOL bDuplex;
    int nImageType;
};
// nSamples must equal the setting's wImageType, and nImageType is what SaveBitmapRows receives.
const ModeInfo kModes[] = {
    {"SaveSimplexGray", 1, FALSE, 8},
    {"SaveSimplexColor", 3, FALSE, 24},
    {"SaveDuplexGray", 1, TRUE, 8},
    {"SaveDuplexColor", 3, TRUE, 24},
};

} // namespace

void ThrowFileError(DWORD dwError)
{
    if (dwError == ERROR_SUCCESS)
        dwError = ERROR_WRITE_FAULT;
    char text[512] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, dwError, 0, text,
                             sizeof text, nullptr);
    // System messages end in a line break, which is trimmed here together with any trailing
    // spaces.
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' '))
        text[--n] = 0;
    // When the system has no text for the code, the number alone is reported.
    if (n == 0)
        wsprintfA(text, "File error %lu", (unsigned long)dwError);
    throw new CCmdError(text);
}

namespace {

void SavePage(Mode mode, const char* pszPath, const BYTE* pData, INT_PTR nBytes, const tagSETTING& s)
{
    const ModeInfo& info = kModes[mode];
    // A routine called for the wrong colour or side setting refuses before it touches the buffer.
    if (s.wImageType != info.nSamples || (s.bDuplex != 0) != (info.bDuplex != FALSE))
        throw new CCmdError("invalid");
    const INT_PTR B = s.nBytesPerLine;
    const int P = s.nPixelsPerLine;
    DebugLog("%s::Total Bytes = %d    Sync = %d\r\n", info.pszName, (int)nBytes, (int)B);
    // Example: B = 300 and nBytes = 3000 give 10 lines; with nLines = 12 this throws unless
    // bShortPage allows a short page.
    if (B <= 0 || P < 0 || nBytes < 0 || nBytes % B != 0 || (nBytes / B < s.nLines && !s.bShortPage))
        throw new CCmdError("image buffer length from scanner is invalid");
    const INT_PTR height = nBytes / B;
    // Every line must hold the pixels the conversion takes from it.
    const INT_PTR sides = info.bDuplex ? 2 : 1;
    // Example: duplex colour with P = 100 reads 3 × 2 × 100 = 600 bytes per line, so B must be at
    // least 600; the height limit keeps the int cast below exact.
    if ((INT_PTR)info.nSamples * sides * P > B || height > 0x7FFFFFFF)
        throw new CCmdError("image buffer length from scanner is invalid");

    // Duplex colour writes both sides at 3 bytes each, so 6 × P; the other modes use B only for
    // the log and the check below.
    const INT_PTR outStride = mode == DuplexColor ? 6 * (INT_PTR)P : B;
    // A page without lines counts as memory refused, as a buffer of its
    // 0 bytes would have.
    if (outStride * height <= 0)
        throw new CCmdError("no memory");
    // Each row is made straight into the piece the writer writes next (the
    // last line first): no second page, and no line copied twice.
    auto fill = [&](int y, BYTE* o) {
        const BYTE* line = pData + (INT_PTR)y * B;
        switch (mode) {
        case SimplexGray:
            memcpy(o, line, (size_t)P);
            break;
        case SimplexColor:
            // Each colour plane takes a third of the scanner line.
            InterleavePlanes(o, line, P, (int)(B / 3));
            break;
        case DuplexGray:
            SplitSides(o, line, P);
            break;
        case DuplexColor:
            SplitSidesColor(o, line, P);
            break;
        }
    };

    // Duplex puts the two sides side by side, so the written width doubles.
    const int width = info.bDuplex ? 2 * P : P;
    DebugLog("save_bmp width=%d height=%d resolution=%d imagetype=%d sync=%d\r\n", width, (int)height,
             (int)s.wXResolution, info.nImageType, (int)outStride);
    // A non-zero result is a write failure, and GetLastError is read before anything else can
    // change it.
    if (SaveBitmapRows(pszPath, width, (int)height, s.wXResolution, info.nImageType, fill) != 0)
        ThrowFileError(GetLastError());
}

} // namespace

void InterleavePlanes(BYTE* pOut, const BYTE* pLine, int nPixels, int nPlaneBytes)
{
    // The planes go in third, second, first order to give BMP byte order.
    InterleaveThree(pOut, pLine + 2 * (INT_PTR)nPlaneBytes, pLine + nPlaneBytes, pLine, nPixels);
}

void SplitSides(BYTE* pOut, const BYTE* pLine, int nPixels)
{
    BYTE* back = pOut + nPixels;
    for (int i = 0; i < nPixels; ++i) {
        // Even input bytes belong to the first side and odd bytes to the second.
        pOut[i] = pLine[2 * i];
        back[i] = pLine[2 * i + 1];
    }
}

void SplitSidesColor(BYTE* pOut, const BYTE* pLine, int nPixels)
{
    const INT_PTR plane = 2 * (INT_PTR)nPixels;
    const BYTE* first = pLine;
    const BYTE* second = pLine + plane;
    const BYTE* third = pLine + 2 * plane;
    BYTE* front = pOut;
    BYTE* back = pOut + 3 * (INT_PTR)nPixels;
    for (int i = 0; i < nPixels; ++i) {
        // Pixel i of each side comes from index 2i (front) or 2i + 1 (back) of every plane, and
        // the planes are written in reversed order.
        front[3 * i] = third[2 * i];
        front[3 * i + 1] = second[2 * i];
        front[3 * i + 2] = first[2 * i];
        back[3 * i] = third[2 * i + 1];
        back[3 * i + 1] = second[2 * i + 1];
        back[3 * i + 2] = first[2 * i + 1];
    }
}

void SaveSimplexGray(const char* pszPath, const BYTE* pData, INT_PTR nBytes, const tagSETTING& setting)
{
    SavePage(SimplexGray, pszPath, pData, nBytes, setting);
}

void SaveSimplexColor(const char* pszPath, const BYTE* pData, INT_PTR nBytes, const tagSETTING& setting)
{
    SavePage(SimplexColor, pszPath, pData, nBytes, setting);
}

void SaveDuplexGray(const char* pszPath, const BYTE* pData, INT_PTR nBytes, const tagSETTING& setting)
{
    SavePage(DuplexGray, pszPath, pData, nBytes, setting);
}

void SaveDuplexColor(const char* pszPath, const BYTE* pData, INT_PTR nBytes, const tagSETTING& setting)
{
    SavePage(DuplexColor, pszPath, pData, nBytes, setting);
}

void SaveScanPage(const char* pszPath, const CByteArray& page, const tagSETTING& setting, BOOL bSimplex,
                  BOOL bGray)
{
    const BYTE* pData = page.GetData();
    const INT_PTR n = page.GetSize();
    // Both flags choose one of the four routines, all of which share the same checks.
    if (bSimplex)
        (bGray ? SaveSimplexGray : SaveSimplexColor)(pszPath, pData, n, setting);
    else
        (bGray ? SaveDuplexGray : SaveDuplexColor)(pszPath, pData, n, setting);
}
