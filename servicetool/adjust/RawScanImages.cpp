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
    // Reads an integer from the Scanner section of the profile, passing nDefault as its default.
    COvnArchiveLong value;
    return ReadProfileLong(value, "Scanner", pszEntry, nDefault);
}

// 0 from a writer, or its file error thrown: nothing is reported saved that
// was not.
void Written(int nResult)
{
    // Writers return 0 on success; any other result becomes a thrown file error carrying the last
    // Win32 error.
    if (nResult != 0)
        ThrowFileError(GetLastError());
}

} // namespace

BOOL RawLinesFit(INT_PTR nPackedBytes, INT_PTR nLines, int nPlaneBytes, int nPlanes, int nSides, int nPixels)
{
    // Each plane must hold its 12-bit samples at 1.5 bytes each, rounded up: 2 sides × 100 pixels
    // need (600 + 1) / 2 = 300 bytes, and 201 samples need 302. The packed data must also hold
    // every line's planes.
    const INT_PTR planeSamples = (INT_PTR)nSides * nPixels;
    return nLines >= 0 && nPixels >= 0 && (planeSamples * 3 + 1) / 2 <= nPlaneBytes &&
           nPackedBytes >= nLines * nPlanes * nPlaneBytes;
}

namespace {

// Plane p of a line into out + p × planeOffset, every nStep-th word.
void UnpackPlanes(const BYTE* pLine, int nPlaneBytes, int nPlanes, int nSides, int nPixels, WORD* out,
                  INT_PTR planeOffset, int nStep)
{
    const int planeSamples = nSides * nPixels;
    for (int p = 0; p < nPlanes; ++p) {
        const BYTE* in = pLine + p * (INT_PTR)nPlaneBytes;
        WORD* o = out + p * planeOffset;
        // Duplex planes use the two-sided layout; single-sided ones use the reversed layout.
        if (nSides == 2)
            Unpack12TwoSided(o, nStep, in, planeSamples);
        else
            Unpack12Reverse(o, nStep, in, planeSamples);
    }
}

} // namespace

void UnpackRawLine(const BYTE* pLine, int nPlaneBytes, int nPlanes, int nSides, int nPixels, WORD* out)
{
    // Planes one after another: plane p starts at p × nSides × nPixels.
    UnpackPlanes(pLine, nPlaneBytes, nPlanes, nSides, nPixels, out, (INT_PTR)nSides * nPixels, 1);
}

void UnpackRawLinePixels(const BYTE* pLine, int nPlaneBytes, int nPlanes, int nSides, int nPixels, WORD* out)
{
    // Interleaved: sample i of plane p lands at out[nPlanes × i + p], so three planes give pixels
    // of three samples.
    UnpackPlanes(pLine, nPlaneBytes, nPlanes, nSides, nPixels, out, 1, nPlanes);
}

BOOL UnpackRawLines(const BYTE* pPacked, INT_PTR nPackedBytes, INT_PTR nLines, int nPlaneBytes, int nPlanes, int nSides,
                    int nPixels, std::vector<WORD>& out)
{
    // Bad sizes return FALSE before out is touched; otherwise out is zeroed and sized for every
    // line before unpacking.
    if (!RawLinesFit(nPackedBytes, nLines, nPlaneBytes, nPlanes, nSides, nPixels))
        return FALSE;
    const INT_PTR lineSamples = (INT_PTR)nSides * nPixels * nPlanes;
    out.assign((size_t)(lineSamples * nLines), 0);
    for (INT_PTR y = 0; y < nLines; ++y)
        UnpackRawLine(pPacked + y * nPlanes * (INT_PTR)nPlaneBytes, nPlaneBytes, nPlanes, nSides, nPixels,
                      out.data() + y * lineSamples);
    return TRUE;
}

void PlanesToPixels(const WORD* pPlanes, INT_PTR nLines, int nWidth, std::vector<WORD>& out)
{
    // Each input line holds three planes of nWidth samples one after another; each output line
    // holds the same samples as nWidth pixels of three.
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
    if (!in.empty())
        SamplesTo8Bit(in.data(), in.size(), bSwapTriples, out.data());
}

void SamplesTo8Bit(const WORD* in, size_t n, BOOL bSwapTriples, BYTE* out)
{
    // A shift by 4 keeps the top 8 of 12 bits: 4095 becomes 255, 16 becomes 1.
    if (!bSwapTriples) {
        for (size_t i = 0; i < n; ++i)
            out[i] = (BYTE)(in[i] >> 4);
        return;
    }
    // With swapping, the samples of each whole triple go out in reverse order.
    for (size_t i = 0; i + 2 < n; i += 3) {
        out[i] = (BYTE)(in[i + 2] >> 4);
        out[i + 1] = (BYTE)(in[i + 1] >> 4);
        out[i + 2] = (BYTE)(in[i] >> 4);
    }
}

CRawPageFiles::CRawPageFiles(const BYTE* pPacked, INT_PTR nBytesPerLine, INT_PTR nLines, int nPlanes, int nSides,
                             int nPixels, int nDpi)
    : m_pPacked(pPacked), m_nBytesPerLine(nBytesPerLine), m_nLines(nLines), m_nPlanes(nPlanes), m_nSides(nSides),
      m_nPixels(nPixels), m_nDpi(nDpi), m_nWidth(nSides * nPixels)
{
    // One line's buffers, reused for every row, so the files are written without ever holding a
    // whole unpacked page.
    const size_t lineSamples = (size_t)nPlanes * (size_t)m_nWidth;
    m_pixelLine.resize(lineSamples);
    m_byteLine.resize(lineSamples);
}

const WORD* CRawPageFiles::Pixels(int y)
{
    // The line's bytes are split evenly between the planes.
    UnpackRawLinePixels(m_pPacked + y * m_nBytesPerLine, (int)(m_nBytesPerLine / m_nPlanes), m_nPlanes, m_nSides,
                        m_nPixels, m_pixelLine.data());
    return m_pixelLine.data();
}

const BYTE* CRawPageFiles::Bytes(int y)
{
    // Three-plane lines are swapped triple by triple; single-plane lines are only shifted.
    SamplesTo8Bit(Pixels(y), m_byteLine.size(), m_nPlanes == 3, m_byteLine.data());
    return m_byteLine.data();
}

int CRawPageFiles::SaveBitmap(const char* pszPath)
{
    // 8 bits per sample, so 8 or 24 bits per pixel.
    return SaveBitmapLines(pszPath, m_nWidth, (int)m_nLines, m_nDpi, 8 * m_nPlanes,
                           [this](int y) { return Bytes(y); });
}

int CRawPageFiles::SaveTiff(const char* pszPath)
{
    // Each line's pixels are made straight into the piece written next.
    return WriteTiffSamples(pszPath, m_nWidth, (int)m_nLines, m_nDpi, 16 * m_nPlanes, [this](int y, WORD* out) {
        UnpackRawLinePixels(m_pPacked + y * m_nBytesPerLine, (int)(m_nBytesPerLine / m_nPlanes), m_nPlanes,
                            m_nSides, m_nPixels, out);
    });
}

void CScannerEngine::SaveRawScanImages(const char* pszShadingTiff)
{
    tagSETTING& s = m_Setting;
    const int nScanLength = ReadScannerInt("Scan Length", 0);
    CmdUpdateScanMode();
    s.nScanCode = 0;
    // Duplex is kept only in sensor mode 16, and any other mode stops below with a message after
    // the setting has already been changed.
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
    // A Scan Length from 1 to the maximum is used as the line count; 0, the default, or any value
    // out of range gives the maximum.
    SetLines(nScanLength >= 1 && nScanLength <= nMaxLines ? nScanLength : nMaxLines);
    s.bShortPage = s.nLines == nMaxLines ? 1 : 0;
    s.nBytesPerLine = GetBytesPerLine(s.nPixelsPerLine);
    s.byFilter = 0;
    s.bWindowOption = 1;
    memset(s.byColorOption, 0, sizeof s.byColorOption);
    CmdDefineScanMode();
    CmdDefineFilterScanMode();
    CmdDefineAddScanMode(1);
    // The stored LED, offset and gain values replace the current ones before CmdWriteAdjustData
    // sends them, so the sheet is read with the stored analog values.
    s.setLEDFront = s.setLEDFrontStored;
    s.setLEDBack = s.setLEDBackStored;
    s.setOffset = s.setOffsetStored;
    s.setGain = s.setGainStored;
    CmdWriteAdjustData();
    CmdSetWindow(0);
    CmdSetWindow(1);
    StartScan();

    // The packed page is the only whole copy: the files are made line by
    // line from it, each line unpacked as its row is written, so no second
    // page (16-bit planes, pixels, 8-bit copy) is ever held.
    const INT_PTR B = s.nBytesPerLine;
    std::vector<BYTE> packed;
    ReadPageInto(packed, B > 0 ? B * s.nLines : 0);

    DebugLog("Expand12To16Bit Start\n");
    const int samples = s.wImageType == 3 ? 3 : 1;
    const int sides = s.bDuplex ? 2 : 1;
    const int P = s.nPixelsPerLine;
    // Lines are counted from what was read, not from the setting, and a partial last line is left
    // out.
    const INT_PTR lines = B > 0 ? (INT_PTR)packed.size() / B : 0;
    const int planeBytes = (int)(B / samples);
    // Throws before any file is made when the data read cannot hold the lines, planes and pixels.
    if (!RawLinesFit((INT_PTR)packed.size(), lines, planeBytes, samples, sides, P))
        throw new CCmdError("Cannot read image");
    DebugLog("Expand12To16Bit End\n");

    const int R = ReadScannerInt("GetRawImage", 0);
    const int S = ReadScannerInt("GetShadingImage", 1);
    // GetRawImage defaults to 0 and GetShadingImage to 1; with both 0 nothing is saved.
    if (!R && !S)
        return;
    if (S) {
        DebugLog("Bit Adjustment Start\n");
        DebugLog("Bit Adjustment End\n");
    }
    CRawPageFiles files(packed.data(), B, lines, samples, sides, P, s.wXResolution);
    if (samples == 3 && S) {
        DebugLog("LineToPixel Start\n");
        DebugLog("LineToPixel End\n");
    }

    auto save = [&](const char* pszBmp, const char* pszTiff) {
        // The bitmap is written before the TIFF, and a failure of either throws before the next
        // file is started.
        Written(files.SaveBitmap(pszBmp));
        Written(files.SaveTiff(pszTiff));
    };
    if (R)
        save("nama.bmp", AdjustTempFile("nama.tif"));
    if (S) {
        DebugLog("Save Tiff Start\n");
        save("shading.bmp", pszShadingTiff);
        DebugLog("Save Tiff End\n");
    }
}

void CScannerEngine::ReadPageInto(std::vector<BYTE>& packed, INT_PTR nExpected)
{
    // Room for the page the setting asks for, so that the page is one block
    // no larger than itself; each READ goes into one reused block.
    packed.clear();
    // Reserving the expected size up front keeps the page from being copied as it grows; 0 or less
    // reserves nothing.
    if (nExpected > 0)
        packed.reserve((size_t)nExpected);
    CByteArray block;
    do {
        // A READ may leave the block shorter, so it is set back to ImageBlockSize before each one;
        // at least one READ is always made.
        block.SetSize(ImageBlockSize);
        CmdReadImage(block);
        if (block.GetSize() > 0)
            packed.insert(packed.end(), block.GetData(), block.GetData() + block.GetSize());
    } while (!m_bEndOfData);
}
