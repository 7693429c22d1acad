// CScannerEngine::RegistAdjustment and its computations.
#include "RegistAdjustment.h"
#include "ScannerEngine.h"

#include "AdjustSupport.h"
#include "AfxMessageBox.h"
#include "DebugLog.h"
#include "Image.h"
#include "ImageSensorAdjustment.h"
#include "Scanner.h"

#include <stdio.h>
#include <stdlib.h>

namespace {

const char NotEnoughMemory[] = "Not enough memory.";
// Two samples four lines apart must differ by more than this for a step to count as an edge.
const int RegistEdgeThreshold = 20;
// Either correction reaching this size in absolute value, of either sign, makes the result
// suspect.
const int RegistSuspectLimit = 70;

// Any failure of GetColumn is reported as lack of memory, thrown as a heap CCmdError that the
// catch in RegistAdjustment takes ownership of.
void TakeColumn(const CImage& image, CMemoryBlock& column, int x)
{
    if (!image.GetColumn(column, x))
        throw new CCmdError(NotEnoughMemory);
}

} // namespace

// Bright paper turning to the dark chart. Example: bytes 200 up to index 9, then 50 from index 10.
// At i=8, c[6] - c[10] = 150, so the result is 10, the first dark line. Since i starts at 2, a
// found edge is never below 4, so 0 only means none.
int SearchTopEdge(const CMemoryBlock& column, int nThreshold)
{
    const int n = (int)column.GetSize();
    if (n <= 4)
        return 0;
    const BYTE* c = column.GetData();
    for (int i = 2; i <= n - 3; ++i) {
        const int diff = (int)c[i - 2] - (int)c[i + 2];
        if (diff > nThreshold) {
            DebugLog("SearchTopEdge found an edge %d(diff = %d).\n", i, diff);
            return i + 2;
        }
    }
    DebugLog("SearchTopEdge failed\n");
    return 0;
}

// Counts from the column's end. Example: n=100, dark to index 89, bright from 90. The first hit
// going backward is i=91 (c[93] - c[89]), giving 100 - 91 - 3 = 6.
int SearchBottomEdge(const CMemoryBlock& column, int nThreshold)
{
    const int n = (int)column.GetSize();
    if (n <= 4)
        return 0;
    const BYTE* c = column.GetData();
    // The trailing edge is where the dark sheet gives way to the empty path.
    for (int i = n - 3; i >= 2; --i) {
        const int diff = (int)c[i + 2] - (int)c[i - 2];
        if (diff > nThreshold) {
            DebugLog("SearchTopEdge found an edge %d(diff = %d).\n", i, diff);
            return n - i - 3;
        }
    }
    DebugLog("SearchTopEdge failed\n");
    return 0;
}

int SearchTopEdgeOfTwo(const CMemoryBlock& columnA, const CMemoryBlock& columnB, int nThreshold)
{
    const int a = SearchTopEdge(columnA, nThreshold);
    const int b = SearchTopEdge(columnB, nThreshold);
    return a < b ? a : b;
}

int SearchBottomEdgeOfTwo(const CMemoryBlock& columnA, const CMemoryBlock& columnB, int nThreshold)
{
    const int a = SearchBottomEdge(columnA, nThreshold);
    const int b = SearchBottomEdge(columnB, nThreshold);
    return a < b ? a : b;
}

// Writing stops at the first failed fprintf. A failing fclose also gives FALSE, since buffered
// output may only fail there.
BOOL WriteColumnText(const char* pszPath, const CMemoryBlock& column)
{
    FILE* f = fopen(pszPath, "wb");
    if (!f)
        return FALSE;
    const BYTE* c = column.GetData();
    BOOL ok = TRUE;
    for (SIZE_T i = 0; i < column.GetSize() && ok; ++i)
        ok = fprintf(f, "%d\n", (int)c[i]) > 0;
    if (fclose(f) != 0)
        ok = FALSE;
    return ok;
}

// 25400 micrometres per inch turn the position into pixels. Example: 300 dpi, width 2400, position
// 50800 gives 600 + 1200 = 1800. RegistColumnB with the same numbers gives 1200 - 600 = 600, on
// the other side of the middle.
int RegistColumnA(int nXResolution, int nMaxWidth, int nDocPos)
{
    return nXResolution * nDocPos / 25400 + nMaxWidth / 2;
}

int RegistColumnB(int nXResolution, int nMaxWidth, int nCardPos)
{
    return nMaxWidth / 2 - nXResolution * nCardPos / 25400;
}

// Both edges are scaled to 600-dpi lines before being taken from r. Example: top 10, bottom 6 at
// 300 dpi, r 20 gives h = 20 - 20 = 0 and off = 20 - 12 = 8. A resolution of 0 or less leaves both
// at 0, which is never suspect.
RegistCorrection ComputeRegistCorrection(int nTop, int nBottom, int nYResolution, int r)
{
    RegistCorrection c;
    if (nYResolution <= 0)
        return c;
    const int on = nTop * 600 / nYResolution;
    c.off = r - nBottom * 600 / nYResolution;
    c.h = r - on;
    return c;
}

BOOL RegistCorrectionSuspect(const RegistCorrection& c)
{
    return abs(c.off) >= RegistSuspectLimit || abs(c.h) >= RegistSuspectLimit;
}

// An 8-bit, one-sample page from the top-left corner at the current resolutions, read through the
// reader and assembler threads.
BOOL CScannerEngine::ReadRegistImage(CImage& image)
{
    const tagSETTING& s = m_Setting;
    const std::vector<std::pair<int, int>> items = {
        {SETITEM_SCANCODE, 0}, {SETITEM_XRES, s.wXResolution}, {SETITEM_YRES, s.wYResolution},
        {SETITEM_PIXELS, -1},  {SETITEM_LINES, -1},            {SETITEM_LEFT, 0},
        {SETITEM_TOP, 0},      {SETITEM_BITS, 8},              {SETITEM_IMAGETYPE, 1},
    };
    return ReadPageThreaded(items, image);
}

void CScannerEngine::RegistAdjustment()
{
    tagSETTING& s = m_Setting;
    DebugLog("Regist Adjustment\r\n");
    PostTranslatedProgress(*this, "Regist Adjustment");
    // A pair an earlier run could not give back would be read below as the
    // stored one, and the temporary values kept for good.
    SettleOwedResistData();

    SetResolution(300, 300);
    SetLines(GetMaxLines());
    s.bySensorMode = 16;
    CmdUpdateScanMode();
    s.bDuplex = 0;
    s.nBytesPerLine = GetBytesPerLine(s.nPixelsPerLine);
    s.bWindowOption = 0;
    CmdDefineAddScanMode(1);
    CmdTestUnitReady();
    CmdObjectPosition(1);
    CmdWriteAdjustData();
    CmdAdjustImageSensor(*this);

    // The pair stored now is noted as owed, so every failure path below can put it back.
    int oldA = 0, oldB = 0;
    CmdGetResistData(oldA, oldB);
    OwedResistData owed = NoteStoredResistData(oldA, oldB);
    try {
        // ResistMax is in 600-dpi lines and is scaled to the scan's Y resolution. Example: 40 at
        // 300 dpi gives r = 20, sent as 20 and -20 for this run.
        const int r = s.wYResolution * (int)m_Settings.m_ResistMax / 600;
        SendRunResistData(owed, r, -r);

        // The page must end at the sheet and the reader must send its own
        // scan commands.
        s.bShortPage = 1;
        CImage image;
        ReadRegistImage(image);

        const int W = GetMaxWidth();
        CMemoryBlock columnA, columnB;
        TakeColumn(image, columnA, RegistColumnA(s.wXResolution, W, (int)m_Settings.m_DocRegistSensorXPos));
        TakeColumn(image, columnB, RegistColumnB(s.wXResolution, W, (int)m_Settings.m_CardRegistSensorXPos));

        if (AdjustProfileInt("DebugRegistAdjust", 0) != 0) {
            image.SaveBitmap(AdjustTempFile("DebugAdjust.bmp"));
            WriteColumnText(AdjustTempFile("DebugAdjustL.txt"), columnA);
            WriteColumnText(AdjustTempFile("DebugAdjustR.txt"), columnB);
        }

        const int T = SearchTopEdgeOfTwo(columnA, columnB, RegistEdgeThreshold);
        const int Bm = SearchBottomEdgeOfTwo(columnA, columnB, RegistEdgeThreshold);
        const RegistCorrection c = ComputeRegistCorrection(T, Bm, s.wYResolution, r);
        PostTranslatedProgress(*this, "Saving Regist Data...");
        // h is sent negated, matching the -r sent for the run.
        SendRunResistData(owed, c.off, -c.h);
        // The suspect pair has already been sent. The throw makes the catch below restore the
        // stored pair.
        if (RegistCorrectionSuspect(c)) {
            CString text;
            text.Format("Regist Adjustment may have failed.\nOnRegist : %d OffRegist : %d\n", -c.h, c.off);
            AfxWorkerMessageBox(text, "K480Tool", MB_OK | MB_ICONWARNING);
            throw new CCmdError("Unknown Error.");
        }
    } catch (CCmdError* e) {
        CCmdErrorPtr error(e);
        GiveBackStoredResistData(owed, error.get());
        throw error.release();
    } catch (...) {
        GiveBackStoredResistData(owed, nullptr);
        throw;
    }
}
