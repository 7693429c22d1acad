// CScannerEngine::SaveRawScanImages: one sheet with the stored analog values,
// unpacked to 16 bits and saved as TIFF and BMP files.
#include "RawScanImages.h"
#include "ScannerEngine.h"

#include "AdjustSupport.h"
#include "AfxMessageBox.h"
#include "DebugLog.h"
#include "ImageWriters.h"
#include "PixelConvert.h"
#include "ProfileSettings.h"
#include "ScanSaving.h"
#include "Scanner.h"

#include <string.h>

namespace {

int ReadScannerInt(const char* pszEntry, int nDefault)
{
    COvnArchiveLong value;
    return ReadProfileLong(value, "Scanner", pszEntry, nDefault);
}

// 0 from a writer, or its file error thrown: nothing is reported saved that
// was not.
void Written(int nResult)
{
    if (nResult != 0)
        ThrowFileError(GetLastError());
}

} // namespace

BOOL UnpackRawLines(const BYTE* pPacked, INT_PTR nPackedBytes, INT_PTR nLines, int nPlaneBytes, int nPlanes, int nSides,
                    int nPixels, std::vector<WORD>& out)
{
    const INT_PTR planeSamples = (INT_PTR)nSides * nPixels;
    if (nLines < 0 || nPixels < 0 || (planeSamples * 3 + 1) / 2 > nPlaneBytes ||
        nPackedBytes < nLines * nPlanes * nPlaneBytes)
        return FALSE;
    const INT_PTR lineSamples = planeSamples * nPlanes;
    out.assign((size_t)(lineSamples * nLines), 0);
    for (INT_PTR y = 0; y < nLines; ++y) {
        for (int p = 0; p < nPlanes; ++p) {
            const BYTE* in = pPacked + (y * nPlanes + p) * (INT_PTR)nPlaneBytes;
            WORD* o = out.data() + y * lineSamples + p * planeSamples;
            if (nSides == 2)
                Unpack12TwoSided(o, in, (int)planeSamples);
            else
                Unpack12Reverse(o, in, (int)planeSamples);
        }
    }
    return TRUE;
}

void PlanesToPixels(const WORD* pPlanes, INT_PTR nLines, int nWidth, std::vector<WORD>& out)
{
    out.assign((size_t)(nLines * 3 * nWidth), 0);
    for (INT_PTR y = 0; y < nLines; ++y) {
        const WORD* line = pPlanes + y * 3 * nWidth;
        WORD* o = out.data() + y * 3 * nWidth;
        InterleaveThree(o, line, line + nWidth, line + 2 * (INT_PTR)nWidth, nWidth);
    }
}

void SamplesTo8Bit(const std::vector<WORD>& in, BOOL bSwapTriples, std::vector<BYTE>& out)
{
    out.resize(in.size());
    const size_t n = in.size();
    if (!bSwapTriples) {
        for (size_t i = 0; i < n; ++i)
            out[i] = (BYTE)(in[i] >> 4);
        return;
    }
    for (size_t i = 0; i + 2 < n; i += 3) {
        out[i] = (BYTE)(in[i + 2] >> 4);
        out[i + 1] = (BYTE)(in[i + 1] >> 4);
        out[i + 2] = (BYTE)(in[i] >> 4);
    }
}

void CScannerEngine::SaveRawScanImages(const char* pszShadingTiff)
{
    tagSETTING& s = m_Setting;
    const int nScanLength = ReadScannerInt("Scan Length", 0);
    CmdUpdateScanMode();
    s.nScanCode = 0;
    if (s.bySensorMode != 16)
        s.bDuplex = 0;
    SetResolution(s.wXResolution, s.wXResolution);
    s.wBitsPerSample = 12;
    SetPixelsPerLine(GetMaxPixels());
    s.bShortPage = 0;
    if (s.bySensorMode != 16) {
        AfxWorkerMessageBox("not line order", "");
        return;
    }

    const int nMaxLines = GetMaxLines();
    SetLines(nScanLength >= 1 && nScanLength <= nMaxLines ? nScanLength : nMaxLines);
    s.bShortPage = s.nLines == nMaxLines ? 1 : 0;
    s.nBytesPerLine = GetBytesPerLine(s.nPixelsPerLine);
    s.byFilter = 0;
    s.bWindowOption = 1;
    memset(s.byColorOption, 0, sizeof s.byColorOption);
    CmdDefineScanMode();
    CmdDefineFilterScanMode();
    CmdDefineAddScanMode(1);
    s.setLEDFront = s.setLEDFrontStored;
    s.setLEDBack = s.setLEDBackStored;
    s.setOffset = s.setOffsetStored;
    s.setGain = s.setGainStored;
    CmdWriteAdjustData();
    CmdSetWindow(0);
    CmdSetWindow(1);
    StartScan();

    CByteArray packed;
    {
        CMessageQueue blocks(TRUE);
        ReadImageToQueue(blocks);
        blocks.ConcatData(packed);
    }

    DebugLog("Expand12To16Bit Start\n");
    const int samples = s.wImageType == 3 ? 3 : 1;
    const int sides = s.bDuplex ? 2 : 1;
    const int P = s.nPixelsPerLine;
    const INT_PTR B = s.nBytesPerLine;
    const INT_PTR lines = B > 0 ? packed.GetSize() / B : 0;
    std::vector<WORD> unpacked;
    if (!UnpackRawLines(packed.GetData(), packed.GetSize(), lines, (int)(B / samples), samples, sides, P, unpacked))
        throw new CCmdError("Cannot read image");
    // Each stage's buffer goes once the next holds the page.
    packed.RemoveAll();
    packed.FreeExtra();
    DebugLog("Expand12To16Bit End\n");

    const int R = ReadScannerInt("GetRawImage", 0);
    const int S = ReadScannerInt("GetShadingImage", 1);
    if (!R && !S)
        return;
    const int width = sides * P;
    const int dpi = s.wXResolution;
    if (S) {
        DebugLog("Bit Adjustment Start\n");
        DebugLog("Bit Adjustment End\n");
    }
    // The TIFF's pixels red, green, blue; the BMP's blue, green, red.
    std::vector<WORD> pixels;
    if (samples == 3) {
        if (S)
            DebugLog("LineToPixel Start\n");
        PlanesToPixels(unpacked.data(), lines, width, pixels);
        std::vector<WORD>().swap(unpacked);
        if (S)
            DebugLog("LineToPixel End\n");
    } else {
        pixels.swap(unpacked);
    }
    std::vector<BYTE> bmp;
    SamplesTo8Bit(pixels, samples == 3, bmp);

    auto save = [&](const char* pszBmp, const char* pszTiff) {
        Written(SaveBitmapFile(pszBmp, bmp.data(), width, (int)lines, dpi, 8 * samples, samples * width));
        Written(WriteTiffFile(pszTiff, pixels.data(), width, (int)lines, samples * width * 2, dpi, 16 * samples));
    };
    if (R)
        save("nama.bmp", AdjustTempFile("nama.tif"));
    if (S) {
        DebugLog("Save Tiff Start\n");
        save("shading.bmp", pszShadingTiff);
        DebugLog("Save Tiff End\n");
    }
}
