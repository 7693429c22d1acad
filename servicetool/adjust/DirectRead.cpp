// The direct road: one page read on the calling thread, unpacked and
// averaged into a sum buffer.
#include "PixelConvert.h"
#include "ScannerEngine.h"
#include "ScanSetup.h"
#include "Scanner.h"

#include "DebugLog.h"

#include "WinApp.h"

#include <vector>

namespace {

const int AdjustScanLinesDefault = 64;

[[noreturn]] void CannotReadImage()
{
    throw new CCmdError("Cannot read image");
}

} // namespace

BOOL AveragePackedLines(CSumBuf& sum, const BYTE* page, INT_PTR lines, const tagSETTING& s)
{
    const INT_PTR bytesPerLine = s.nBytesPerLine;
    const int sides = s.bDuplex ? 2 : 1;
    const int samples = s.wImageType > 0 ? s.wImageType : 1;
    const INT_PTR n = (INT_PTR)sides * samples * s.nPixelsPerLine;
    const INT_PTR planeSamples = n / samples;
    const INT_PTR planeBytes = bytesPerLine / samples;
    // Packed samples beyond their plane line would be read from the next
    // line, or past the page.
    if (lines <= 0 || n <= 0 || (planeSamples * 3 + 1) / 2 > planeBytes)
        return FALSE;

    // No unpacked copy of the page (several times the packed bytes): the
    // lines' bytes are summed as they stand, the samples' sums made once.
    const bool twoSided = s.bySensorMode == 16 && s.bDuplex;
    const bool planeLines = s.bySensorMode == 16;
    const INT_PTR runs = (twoSided || planeLines) ? samples : 1;
    const INT_PTR runSamples = (twoSided || planeLines) ? planeSamples : n;
    const INT_PTR used = (runs - 1) * planeBytes + (runSamples * 3 + 1) / 2;
    if (used > bytesPerLine)
        return FALSE;
    CPackedLineSums sums((size_t)used);
    for (INT_PTR y = 0; y < lines; ++y)
        sums.AddLine(page + y * bytesPerLine);
    sum.SetSize((int)n);
    sum.Zero();
    UINT* out = sum.GetData();
    if (twoSided) {
        for (int p = 0; p < samples; ++p)
            sums.SumsTwoSided(out + p * planeSamples, (size_t)(p * planeBytes), (int)planeSamples);
    } else if (planeLines) {
        // The whole line reversed, each plane line read from its own
        // start: the padding between planes is not a sample.
        for (int p = 0; p < samples; ++p)
            sums.SumsReverse(out + (samples - 1 - p) * planeSamples, (size_t)(p * planeBytes), (int)planeSamples);
    } else {
        sums.SumsReverse(out, 0, (int)n);
    }
    sum.m_nLines = (int)lines;
    sum.Normalize();
    return TRUE;
}

int CScannerEngine::ReadAveragedImage(CSumBuf& sum, BOOL bInitialize, int nFlags)
{
    tagSETTING& s = m_Setting;
    if (bInitialize) {
        s.bShortPage = 0;
        SendScanSetup(*this);
    }
    CmdWriteAdjustData();
    CmdScan(s.bDuplex, (nFlags & ReadFlagAdjustLine) ? 509 : s.nScanCode);

    // A device that goes on sending past any page it could hold must not
    // fill the memory: the page's length, or the lines asked for when more,
    // and one block of slack bound the read.
    const INT_PTR maxLines = s.nLines > GetMaxLines() ? s.nLines : GetMaxLines();
    const ULONGLONG maxBytes = (ULONGLONG)(maxLines > 0 ? maxLines : 0) * (ULONGLONG)(s.nBytesPerLine > 0 ? s.nBytesPerLine : 0) + ImageBlockSize;
    CMessageQueue blocks(TRUE);
    ULONGLONG received = 0;
    do {
        CMsgBuffer* pBlock = ReadImageBlock();
        received += (ULONGLONG)pBlock->GetSize();
        blocks.AddTail(pBlock);
        if (!m_bEndOfData && received >= maxBytes) {
            DebugLog("Direct read: %lu KiB without the end of the page\n", (unsigned long)(received / 1024));
            CannotReadImage();
        }
    } while (!m_bEndOfData);
    CByteArray page;
    blocks.ConcatData(page);

    if (s.nBytesPerLine <= 0 || page.GetSize() < s.nBytesPerLine)
        CannotReadImage();
    if (!AveragePackedLines(sum, page.GetData(), page.GetSize() / s.nBytesPerLine, s))
        throw new CCmdError("Cannot read image: the line is shorter than its pixels");
    return 0;
}

void CScannerEngine::ReadAdjustScanLine(CSumBuf& sum)
{
    tagSETTING& s = m_Setting;
    s.bDuplex = s.bySensorMode == 16 ? 1 : 0;
    SetDpi(s.wXResolution);
    s.wBitsPerSample = 12;
    SetPixelsPerLine(GetMaxPixels());
    CWinApp* pApp = AfxGetApp();
    const char* section = m_strSettingSection.IsEmpty() ? "Scanner" : (const char*)m_strSettingSection;
    const int nLines = pApp ? (int)pApp->GetProfileInt(section, "AdjustScanLine", AdjustScanLinesDefault)
                            : AdjustScanLinesDefault;
    // The profile value sizes the read: a count the scanner cannot deliver
    // (none, negative, or longer than the page) is refused before the scan.
    if (nLines < 1 || nLines > GetMaxLines()) {
        DebugLog("AdjustScanLine %d is outside 1 to %d lines\n", nLines, GetMaxLines());
        CannotReadImage();
    }
    s.nLines = nLines;
    for (int i = COLOROPT_DROPFRONT; i <= COLOROPT_EMBOSSFRONT; ++i)
        s.byColorOption[i] = 0;
    ReadAveragedImage(sum, TRUE, ReadFlagAdjustLine);
    s.byFilter = 0;
    s.bWindowOption = 0;
}
