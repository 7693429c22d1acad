/*
 * Captures white and black data on the engineering bench in a single colour mode at 300 dpi.
 * CaptureWhiteBlackData defines a simplex scan mode, feeds a sheet with up to four tries, runs a
 * few discarded reads, and calls CaptureMode. CaptureMode adjusts the image sensors and writes the
 * resulting analog values. It then saves the black line and the white line, which is the sum of
 * two reads, normalized and reordered by side. Errors thrown by CaptureMode or the paper eject
 * stop the image threads before they are rethrown.
 */
#include "WhiteBlackCapture.h"
#include "HandleOwner.h"

#include "ImageSensorAdjustment.h"
#include "ScannerEngine.h"
#include "SystemErrorText.h"
#include "WinApp.h"

#include <cstdio>

namespace {

const int CaptureDpi = 300;
const int CaptureLines = 200;
const int FeedAttempts = 4;
const int IdleReadsDefault = 4;

// The one mode the capture runs: colour, no drop-out or switched-off colour.
const struct {
    const char* name;
    int nImageType;
    BYTE byDropOut;
    BYTE bySwitchOff;
} kCaptureMode = {"Color", 3, 0, 0};

// For folder "C:\\Out", kind "Black" and 300 dpi, the path is "C:\\Out\\Black_Color_300dpi.log".
CString CapturePath(const char* pszFolder, const char* pszKind, int nDpi)
{
    CString path;
    path.Format("%s\\%s_%s_%ddpi.log", pszFolder, pszKind, kCaptureMode.name, nDpi);
    return path;
}

[[noreturn]] void ThrowFileError(const CString& path)
{
    throw new CCmdError(SystemErrorText(GetLastError(), path));
}

void WriteAnalogValues(const CString& path, const tagANALOGSET& set)
{
    // Eight values are written, one per line: the six LED levels, then the first front gain and
    // the first front offset.
    const int values[] = {set.setLEDFront.Red, set.setLEDFront.Green, set.setLEDFront.Blue,
                          set.setLEDBack.Red,  set.setLEDBack.Green,  set.setLEDBack.Blue,
                          set.setGain.FrontPara1, set.setOffset.FrontPara1};
    CString text;
    for (int v : values) {
        CString line;
        line.Format("%d\r\n", v);
        text += line;
    }
    CHandle hFile(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!hFile.IsValid())
        ThrowFileError(path);
    DWORD written = 0;
    const DWORD size = (DWORD)text.GetLength();
    // A short write counts as a failure, just like a failed call.
    const BOOL ok = WriteFile(hFile, (const char*)text, size, &written, nullptr) && written == size;
    // The error code is saved before Close, and SetLastError puts it back, so the thrown text
    // reports the write's error and not the close's.
    const DWORD error = GetLastError();
    hFile.Close();
    if (!ok) {
        SetLastError(error);
        ThrowFileError(path);
    }
}

void SetCaptureWindow(tagSETTING& s, CScannerEngine& scanner, int nImageType)
{
    scanner.SetResolution(CaptureDpi, CaptureDpi);
    s.wImageType = (WORD)nImageType;
    s.wBitsPerSample = 8;
}

void IdleReads(CScannerEngine& scanner)
{
    CWinApp* pApp = AfxGetApp();
    // The number of discarded reads comes from the "General" profile section, with 4 as the
    // default, or 4 when there is no application object.
    const int reads = pApp ? (int)pApp->GetProfileInt("General", "KarayomiScan", IdleReadsDefault) : IdleReadsDefault;
    tagSETTING& s = scanner.m_Setting;
    for (int i = 0; i < reads; ++i) {
        SetCaptureWindow(s, scanner, 3);
        for (int k = COLOROPT_DROPFRONT; k <= COLOROPT_EMPHBACK; ++k)
            s.byColorOption[k] = 0;
        s.nScanCode = 254;
        s.nLines = CaptureLines;
        CSumBuf scratch;
        // Each line is read into a scratch buffer that is thrown away; only the read itself
        // matters here.
        scanner.ReadAdjustScanLine(scratch);
    }
}

void CaptureMode(CScannerEngine& scanner, const char* pszFolder)
{
    tagSETTING& s = scanner.m_Setting;
    SetCaptureWindow(s, scanner, kCaptureMode.nImageType);
    s.byColorOption[COLOROPT_DROPFRONT] = s.byColorOption[COLOROPT_DROPBACK] = kCaptureMode.byDropOut;
    s.byColorOption[COLOROPT_EMPHFRONT] = s.byColorOption[COLOROPT_EMPHBACK] = kCaptureMode.bySwitchOff;
    CmdAdjustImageSensor(scanner);
    tagANALOGSET set;
    scanner.GetAnalogSet(set);
    // The resolution is taken after CmdAdjustImageSensor, so the file names carry the setting
    // actually used.
    const int dpi = s.wXResolution;
    WriteAnalogValues(CapturePath(pszFolder, "AdjustData", dpi), set);

    s.nScanCode = 255;
    CSumBuf black;
    // Each of the two black reads is saved to the same path.
    for (int i = 0; i < 2; ++i) {
        scanner.ReadCalibrationLine(black);
        black.Save(CapturePath(pszFolder, "Black", dpi), CSumBuf::SaveAsText);
    }

    s.nScanCode = 254;
    CSumBuf white;
    for (int i = 0; i < 2; ++i) {
        s.nLines = CaptureLines;
        CSumBuf scratch, line;
        // A calibration line is read and discarded before each adjust-scan line that is kept.
        scanner.ReadCalibrationLine(scratch);
        scanner.ReadAdjustScanLine(line);
        // A single value at or above CaptureSaturationLevel (3800) in either white read aborts the
        // capture.
        if (line.GetMax() >= CaptureSaturationLevel)
            throw new CCmdError("Saturation error! Call voska");
        white.Add(line);
    }
    // The sum of the two white lines is normalized, and only then, in colour, reordered and saved.
    white.Normalize();
    if (kCaptureMode.nImageType == 3)
        ReorderLineBySide(white);
    white.Save(CapturePath(pszFolder, "White", dpi), CSumBuf::SaveAsText);
}

} // namespace

void ReorderLineBySide(CSumBuf& line)
{
    // For planes R, G, B, each split into halves 0 and 1, the output order is R0 G0 B0 R1 G1 B1.
    CSumBuf plane[3], side[3][2];
    line.SplitThirds(plane[0], plane[1], plane[2]);
    for (int p = 0; p < 3; ++p)
        plane[p].SplitHalves(side[p][0], side[p][1]);
    const int lines = line.m_nLines;
    CSumBuf out;
    for (int half = 0; half < 2; ++half)
        for (int p = 0; p < 3; ++p)
            out.Concat(out, side[p][half]);
    // Concat builds out from an empty buffer, so the original line count is copied back before
    // replacing the line.
    out.m_nLines = lines;
    line = out;
}

void CaptureWhiteBlackData(CScannerEngine& scanner, const char* pszFolder)
{
    tagSETTING& s = scanner.m_Setting;
    s.bDuplex = 0;
    s.bScanMode08 = 0;
    scanner.CmdDefineScanMode();

    bool fed = false;
    // The loop stops at the first successful feed. After four failures, "No paper" is thrown
    // before any image thread has been started.
    for (int i = 0; i < FeedAttempts && !fed; ++i)
        fed = scanner.FeedSheet() != FALSE;
    if (!fed)
        throw new CCmdError("No paper");

    IdleReads(scanner);
    try {
        CaptureMode(scanner, pszFolder);
        scanner.PaperOut();
    } catch (CCmdError*) {
        scanner.StopImageThreads();
        throw;
    }
}
