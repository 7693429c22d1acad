/*
 * Measures per-pixel white levels near the sensor and across the empty path, for each mode,
 * resolution and side, into a near list and a far list. Both methods fill the two lists in the
 * same order, resolution outer and mode inner, so entry k of each list describes the same setting.
 * WriteDokotaiData then turns each pair into a ratio entry and writes it to Dokotai.dat (smoothed)
 * and DokotaiRaw.dat (raw). Each file's header is written with a block count of 0 and rewritten
 * with the real count only after all blocks. Dokotai.dat is then sent to the scanner. Failures
 * travel as heap-allocated CCmdError pointers, and the sheet method ejects a held sheet before
 * rethrowing.
 */
#include "LightGuideCorrection.h"

#include "AfxMessageBox.h"
#include "DebugLog.h"
#include "ImageSensorAdjustment.h"
#include "LightGuideData.h"
#include "ScanSaving.h"
#include "ScannerParvane.h"
#include "WinApp.h"

#include <string.h>
#include <time.h>

namespace {

// Error code thrown when an entry cannot be added or no line width is known.
const int ErrorNoMemory = 8;
const int CalibrationScanCode = 254;
const int DarkScanCode = 255;
// White reads summed per mode near the sheet, across the empty path, and per plate pass; dark
// reads per mode in the sheet method.
const int NearReads = 2;
const int FarReads = 10;
const int PlateReads = 10;
const int DarkReads = 2;

// Without an application object the default is returned.
int GeneralProfileInt(const char* pszEntry, int nDefault)
{
    CWinApp* pApp = AfxGetApp();
    return pApp ? (int)pApp->GetProfileInt("General", pszEntry, nDefault) : nDefault;
}

// The temporary folder with its trailing separator; empty when unknown.
CString TempFolder()
{
    char dir[MAX_PATH] = "";
    const DWORD n = GetTempPathA(MAX_PATH, dir);
    // GetTempPathA returns 0 on failure and MAX_PATH or more when the buffer is too small. Both
    // give an empty folder, so the file paths become bare names in the current directory.
    if (n == 0 || n >= MAX_PATH)
        return CString();
    return CString(dir);
}

// Both sides always get the same dropout and emphasis.
void SetMode(CScannerEngine& scanner, int nResolution, const DokotaiMode& mode)
{
    tagSETTING& s = scanner.m_Setting;
    scanner.SetResolution(nResolution, nResolution);
    s.wImageType = mode.wImageType;
    s.byColorOption[COLOROPT_DROPFRONT] = s.byColorOption[COLOROPT_DROPBACK] = mode.byDropout;
    s.byColorOption[COLOROPT_EMPHFRONT] = s.byColorOption[COLOROPT_EMPHBACK] = mode.byEmphasis;
}

// A failed AddEntry is reported as ErrorNoMemory.
void AddEntryOrThrow(CLCAInfoHeaderList& list, const DokotaiBlockHead& head, const CSumBuf& line,
                     const tagANALOGSET& set)
{
    if (!list.AddEntry(head, line, set))
        throw new CCmdError(ErrorNoMemory);
}

void SaveLog(const CSumBuf& line, const CString& path)
{
    line.Save((const char*)path, CSumBuf::SaveAsText);
}

// The white lines of one mode added into white: each a settling
// calibration read, then the line itself (near the held sheet the adjustment
// line, across the empty path a calibration line); saturation near the
// sheet stops the run.
void ReadWhiteLines(CScannerEngine& scanner, BOOL bNear, const DokotaiMode& mode, BOOL bLog, const CString& folder,
                    CSumBuf& white)
{
    // Each kept line follows one discarded calibration read. Example log name: folder +
    // "ShadNear_Gray_300dpi_0.log".
    const int x = scanner.m_Setting.wXResolution;
    const int reads = bNear ? NearReads : FarReads;
    for (int r = 0; r < reads; ++r) {
        CSumBuf scratch, line;
        scanner.ReadCalibrationLine(scratch);
        if (bNear)
            scanner.ReadAdjustScanLine(line);
        else
            scanner.ReadCalibrationLine(line);
        if (bLog) {
            CString path;
            path.Format("%sShad%s_%s_%ddpi_%d.log", (const char*)folder, bNear ? "Near" : "Far", mode.pszLogName, x,
                        r);
            SaveLog(line, path);
        }
        // Saturation is checked after logging, so the saturated line is still saved; far lines are
        // not checked.
        if (bNear && HasSaturatedValue(line))
            throw new CCmdError("Saturation error! Call voska");
        white.Add(line);
    }
}

// The mean of the white lines above the black line, logged when asked.
void FinishWhite(CSumBuf& white, const CSumBuf& black, BOOL bNear, const DokotaiMode& mode, BOOL bLog,
                 const CString& folder, int nResolution)
{
    // The sum becomes a mean before the black line is subtracted with floor 0.
    white.Normalize();
    white.SubtractFloor(black, 0);
    if (bLog) {
        CString path;
        path.Format("%sShad%s_%s_%ddpi.log", (const char*)folder, bNear ? "Near" : "Far", mode.pszLogName, nResolution);
        SaveLog(white, path);
    }
}

// What the sheet method measures per mode.
struct SheetModeLines {
    CSumBuf black;
    CSumBuf nearWhite;
    CSumBuf farWhite;
    tagANALOGSET analog;
};

// Steps after the feed: idle reads, both passes and the entries. The
// sheet is held until bHeld is cleared by the eject.
void MeasureHeldSheet(CScannerEngine& scanner, CLCAInfoHeaderList& nearList, CLCAInfoHeaderList& farList, BOOL bLog,
                      BOOL& bHeld)
{
    tagSETTING& s = scanner.m_Setting;
    const CString folder = TempFolder();

    // Idle reads at 300 dpi in the first mode run before any measurement; their lines are
    // discarded.
    const int idle = GeneralProfileInt("KarayomiScan", 4);
    for (int i = 0; i < idle; ++i) {
        SetMode(scanner, 300, GetDokotaiMode(0));
        s.nScanCode = CalibrationScanCode;
        CSumBuf scratch;
        scanner.ReadAdjustScanLine(scratch);
    }

    SheetModeLines lines[DokotaiModeCount];
    for (int m = 0; m < DokotaiModeCount; ++m) {
        const DokotaiMode& mode = GetDokotaiMode(m);
        SheetModeLines& L = lines[m];
        memset(&L.analog, 0, sizeof L.analog);
        SetMode(scanner, 300, mode);
        // The sensor is adjusted only in the near pass. The analog setting saved here is restored
        // for the far pass, so near and far of a mode are read under the same setting.
        CmdAdjustImageSensor(scanner);
        scanner.GetAnalogSet(L.analog);
        // The black line is read only here and reused by the far pass.
        s.nScanCode = DarkScanCode;
        for (int r = 0; r < DarkReads; ++r)
            scanner.ReadCalibrationLine(L.black);
        s.nScanCode = CalibrationScanCode;
        ReadWhiteLines(scanner, TRUE, mode, bLog, folder, L.nearWhite);
        FinishWhite(L.nearWhite, L.black, TRUE, mode, bLog, folder, s.wXResolution);
    }

    // The eject's own error ends the run: the far pass must not read a
    // sheet still held.
    CString name, version;
    scanner.CmdReadDeviceVersion(0, name, version);
    scanner.CmdPaperOut();
    // Cleared only after CmdPaperOut returns. If the eject throws, bHeld stays TRUE and the caller
    // tries PaperOut again.
    bHeld = FALSE;

    for (int m = 0; m < DokotaiModeCount; ++m) {
        const DokotaiMode& mode = GetDokotaiMode(m);
        SheetModeLines& L = lines[m];
        SetMode(scanner, 300, mode);
        scanner.SetAnalogSet(L.analog);
        s.nScanCode = CalibrationScanCode;
        ReadWhiteLines(scanner, FALSE, mode, bLog, folder, L.farWhite);
        FinishWhite(L.farWhite, L.black, FALSE, mode, bLog, folder, s.wXResolution);
    }

    // Both resolutions' entries come from the 300 dpi lines, each half resized to that
    // resolution's maximum width. This makes six entries per list, with near and far at matching
    // indices.
    for (int d = 0; d < DokotaiResolutionCount; ++d) {
        const int dpi = GetDokotaiResolution(d);
        for (int m = 0; m < DokotaiModeCount; ++m) {
            const DokotaiMode& mode = GetDokotaiMode(m);
            scanner.SetResolution(dpi, dpi);
            const int w = scanner.GetMaxWidth();
            // Without a width (the boot program answers) there is no line
            // to build.
            if (w <= 0)
                throw new CCmdError(ErrorNoMemory);
            const DokotaiBlockHead head = MakeEntryHead(mode.wImageType, w, dpi, mode.byDropout, mode.byEmphasis);
            const BOOL colour = mode.wImageType == 3;
            AddEntryOrThrow(nearList, head, BuildEntryLine(lines[m].nearWhite, colour, w), lines[m].analog);
            AddEntryOrThrow(farList, head, BuildEntryLine(lines[m].farWhite, colour, w), lines[m].analog);
        }
    }
}

// The entries of one plate pass (near or far), counted on from 0.
void MeasurePlatePass(CScannerEngine& scanner, BOOL bNear, CLCAInfoHeaderList& nearList, CLCAInfoHeaderList& target)
{
    tagSETTING& s = scanner.m_Setting;
    const CString folder = TempFolder();
    const char* pass = bNear ? "Near" : "Far";
    int c = 0;
    for (int d = 0; d < DokotaiResolutionCount; ++d) {
        const int dpi = GetDokotaiResolution(d);
        for (int m = 0; m < DokotaiModeCount; ++m) {
            const DokotaiMode& mode = GetDokotaiMode(m);
            const BOOL colour = mode.wImageType == 3;
            const char* kind = colour ? "Color" : "BW";
            SetMode(scanner, dpi, mode);
            tagANALOGSET analog;
            memset(&analog, 0, sizeof analog);
            if (bNear) {
                CmdAdjustImageSensor(scanner);
                scanner.GetAnalogSet(analog);
            } else {
                // The far pass does not adjust the sensor: it reuses the near entry's analog
                // setting.
                analog = nearList.GetAnalogSet(c);
                scanner.SetAnalogSet(analog);
            }

            s.nScanCode = CalibrationScanCode;
            CSumBuf white;
            for (int r = 0; r < PlateReads; ++r) {
                CSumBuf line;
                scanner.ReadCalibrationLine(line);
                white.Add(line);
            }
            white.Normalize();
            CString path;
            path.Format("%s%d_%s_%s_%s.log", (const char*)folder, dpi, kind, "W", pass);
            white.SaveText((const char*)path);

            // Here a single dark read is the floor.
            s.nScanCode = DarkScanCode;
            CSumBuf black;
            scanner.ReadCalibrationLine(black);
            white.SubtractFloor(black, 0);
            path.Format("%s%d_%s_%s_%s.log", (const char*)folder, dpi, kind, "B", pass);
            white.SaveText((const char*)path);

            const DokotaiBlockHead head = MakeEntryHead(mode.wImageType, scanner.GetMaxWidth(), dpi, 0, 0);
            // No width is given, so the halves stay at the read size.
            AddEntryOrThrow(target, head, BuildEntryLine(white, colour), analog);
            ++c;
        }
    }
}

// Owns an open file handle; closes it on every exit.
struct DokotaiFile {
    CHandle handle;
    DokotaiFileHeader header = {};
};

void CreateDokotaiFile(DokotaiFile& file, const CString& path, DWORD dwTime)
{
    // CREATE_ALWAYS replaces an existing file, and share mode 0 keeps it exclusive until closed.
    HANDLE h = CreateFileA((const char*)path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        ThrowFileError(GetLastError());
    file.handle.Reset(h);
    // A block count of 0 makes a cut-off file count as no table.
    file.header.dwTime = dwTime;
    file.header.dwZero = 0;
    file.header.dwBlocks = 0;
}

} // namespace

CString DokotaiDataPath()
{
    return TempFolder() + "Dokotai.dat";
}

CString DokotaiRawDataPath()
{
    return TempFolder() + "DokotaiRaw.dat";
}

// Feeds up to retries + 1 times before giving up with "No paper".
int MeasureDokotaiBySheet(CScannerEngine& scanner, CLCAInfoHeaderList& nearList, CLCAInfoHeaderList& farList)
{
    tagSETTING& s = scanner.m_Setting;
    s.bDuplex = 1;
    const BOOL bLog = GeneralProfileInt("DokotaiWriteLog", 0) != 0;
    const int retries = GeneralProfileInt("DokotaiRetryFeed", 3);

    s.bScanMode08 = 0;
    scanner.CmdDefineScanMode();

    BOOL fed = scanner.FeedSheet();
    for (int i = 0; !fed && i < retries; ++i)
        fed = scanner.FeedSheet();
    if (!fed)
        throw new CCmdError("No paper");

    BOOL bHeld = TRUE;
    // Image threads are stopped before the eject, then the caught error is rethrown.
    try {
        MeasureHeldSheet(scanner, nearList, farList, bLog, bHeld);
    } catch (CCmdError* e) {
        CCmdErrorPtr error(e);
        scanner.StopImageThreads();
        // The first error is the one to report; the sheet must not stay in
        // the path whatever the eject answers.
        if (bHeld)
            scanner.PaperOut();
        throw error.release();
    }
    return nearList.GetCount() + farList.GetCount();
}

// Each pass is preceded by a message box the operator must confirm. On error the image threads are
// stopped and the same error is rethrown, with no eject.
int MeasureDokotaiByPlate(CScannerEngine& scanner, CLCAInfoHeaderList& nearList, CLCAInfoHeaderList& farList)
{
    scanner.m_Setting.bDuplex = 1;
    try {
        AfxWorkerMessageBox("白板を入れて", nullptr, MB_OK);
        MeasurePlatePass(scanner, TRUE, nearList, nearList);
        AfxWorkerMessageBox("搬送路をクリアにして", nullptr, MB_OK);
        MeasurePlatePass(scanner, FALSE, nearList, farList);
    } catch (CCmdError*) {
        scanner.StopImageThreads();
        throw;
    }
    return nearList.GetCount() + farList.GetCount();
}

int WriteDokotaiData(CScannerEngine& scanner, int nSelector)
{
    CLCAInfoHeaderList nearList, farList;
    const int entries = nSelector != 0 ? MeasureDokotaiByPlate(scanner, nearList, farList)
                                       : MeasureDokotaiBySheet(scanner, nearList, farList);
    // With no entries, no file is created and nothing reaches the scanner.
    if (entries == 0)
        return 0;
    // Each near entry pairs with the far entry at the same index.
    const int pairs = entries / 2;

    const CString datPath = DokotaiDataPath();
    // Stored as the low 32 bits of the seconds since 1970.
    const DWORD now = (DWORD)(unsigned long long)time(nullptr);
    DokotaiFile dat, raw;
    CreateDokotaiFile(dat, datPath, now);
    CreateDokotaiFile(raw, DokotaiRawDataPath(), now);
    // Headers go first with 0 blocks, reserving the start that is rewritten at the end.
    WriteDokotaiFileHeader(dat.handle, dat.header);
    WriteDokotaiFileHeader(raw.handle, raw.header);

    CGaussianFilter filter;
    for (int k = 0; k < pairs; ++k) {
        DokotaiEntryLines entry;
        MakeDokotaiEntry(filter, nearList.GetData(k), farList.GetData(k), nearList.GetHeader(k), entry);
        DokotaiBlockHead& head = entry.head;
        // Dokotai.dat gets the smoothed front (side 0) then back (side 1), with dwSmoothed 1.
        // DokotaiRaw.dat gets the raw pair with dwSmoothed 0.
        head.dwSmoothed = 1;
        head.wSide = 0;
        WriteDokotaiBlock(dat.handle, dat.header, head, entry.frontSmoothed);
        head.wSide = 1;
        WriteDokotaiBlock(dat.handle, dat.header, head, entry.backSmoothed);
        head.dwSmoothed = 0;
        head.wSide = 0;
        WriteDokotaiBlock(raw.handle, raw.header, head, entry.front);
        head.wSide = 1;
        WriteDokotaiBlock(raw.handle, raw.header, head, entry.back);
    }
    // The header is rewritten at offset 0 with the final count, then the handle is closed; a
    // failed close is thrown.
    for (DokotaiFile* file : {&dat, &raw}) {
        WriteDokotaiFileHeader(file->handle, file->header);
        if (!file->handle.Close())
            ThrowFileError(GetLastError());
    }
    DebugLog("Dokotai data written: %d blocks\r\n", (int)dat.header.dwBlocks);

    // Only Dokotai.dat goes to the scanner.
    scanner.WriteAdjustDataToScanner((const char*)datPath);
    return 0;
}

int WriteDokotaiData(void* pSelector)
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        throw new CCmdError("no scanner");
    // A null selector chooses the sheet method.
    const int nSelector = pSelector ? *static_cast<const int*>(pSelector) : 0;
    return pScanner->RunAdjustment([&] { return WriteDokotaiData(*pScanner, nSelector); });
}
