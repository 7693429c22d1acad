/*
 * Prepares and runs a test scan through the scanner's own tagSETTING, and takes averaged
 * calibration lines. SetTestScanMode sets resolution, depth and colour, and then the full-page
 * window. StartTestScan sends the setup and starts the scan, and ReadTestScanPage moves the page
 * into a queue. Calibration reads clear the filter byte and window option first, since a test scan
 * leaves filter 3 behind.
 */
#include "TestScan.h"

#include "AdjustSupport.h"
#include "ScanSetup.h"
#include "Scanner.h"

BOOL SetTestScanMode(CScannerEngine& scanner, int nDpi, BOOL bSimplex, int nGray)
{
    tagSETTING& s = scanner.m_Setting;
    s.nScanCode = 0;
    s.bDuplex = bSimplex ? 0 : 1;
    scanner.SetResolution(nDpi, nDpi);
    s.wBitsPerSample = 8;
    // The image type is written last among these settings, so an unknown nGray returns FALSE after
    // the duplex, resolution and depth have already been changed.
    if (nGray == 0)
        s.wImageType = 3;
    else if (nGray == 1)
        s.wImageType = 1;
    else
        return FALSE;
    SetFullPageWindow(scanner);
    return TRUE;
}

void SetFullPageWindow(CScannerEngine& scanner)
{
    tagSETTING& s = scanner.m_Setting;
    scanner.SetPixelsPerLine(scanner.GetMaxPixels());
    scanner.SetLines(scanner.GetMaxLines());
    // The byte count follows the pixel count that was just set, so the window change must come
    // first.
    s.nBytesPerLine = scanner.GetBytesPerLine(s.nPixelsPerLine);
    s.byFilter = 3;
    s.bWindowOption = 0;
    s.bCallerStarted = 1;
}

void StartTestScan(CScannerEngine& scanner)
{
    SendScanSetup(scanner);
    scanner.StartScan();
}

void ReadTestScanPage(CScannerEngine& scanner, CMessageQueue& queue)
{
    scanner.ReadImageToQueue(queue);
    // The 16-byte page information read comes after the image. Its error is destroyed through
    // CCmdErrorPtr so it does not end the page.
    try {
        CCDB_Read cdb;
        cdb.SetByte(TxCdb::Read10DataType, 0x80);
        cdb.SetUInt24(TxCdb::Read10Length, 16);
        BYTE info[16] = {};
        scanner.ReadRawDispatch(cdb, info, sizeof info);
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
    }
}

void SetFixedAnalogValues(tagSETTING& s)
{
    // Red, green, blue of each side: the registers the analog page sends.
    BYTE* const gains[] = {&s.setGain.FrontPara1, &s.setGain.FrontPara2, &s.setGain.FrontPara3,
                           &s.setGain.BackPara1,  &s.setGain.BackPara2,  &s.setGain.BackPara3};
    BYTE* const offsets[] = {&s.setOffset.FrontPara1, &s.setOffset.FrontPara2, &s.setOffset.FrontPara3,
                             &s.setOffset.BackPara1,  &s.setOffset.BackPara2,  &s.setOffset.BackPara3};
    const BYTE offsetValues[3] = {157, 132, 85};
    // Offsets repeat per side by colour; for example i = 4 (back green) gets offsetValues[1] =
    // 132.
    for (int i = 0; i < 6; ++i) {
        *gains[i] = 0;
        *offsets[i] = offsetValues[i % 3];
    }
    for (tagLEDSET* led : {&s.setLEDFront, &s.setLEDBack}) {
        led->Red = 290;
        led->Green = 407;
        led->Blue = 232;
    }
}

void ReadCalibrationLineOnce(CScannerEngine& scanner, CSumBuf& line)
{
    // The shared read leaves the filter byte and the window option to its
    // caller, and a test scan before this one leaves filter 3 behind: clear
    // both first so that every calibration read goes out unfiltered.
    PrepareAdjustScan(scanner);
    scanner.ReadCalibrationLine(line);
}

void AverageLines(CSumBuf& average, int nCount, const std::function<void(CSumBuf&)>& readLine)
{
    // Both the buffer and its line count are cleared first, so the result holds only the lines
    // read here.
    average.RemoveAll();
    average.m_nLines = 0;
    for (int i = 0; i < nCount; ++i) {
        CSumBuf line;
        readLine(line);
        average.Add(line);
    }
    average.Divide((UINT)nCount);
}

void AverageCalibrationLines(CScannerEngine& scanner, int nScanCode, int nCount, CSumBuf& average)
{
    AverageLines(average, nCount, [&](CSumBuf& line) {
        // The scan code is written before every read, so each line goes out with nScanCode
        // whatever the setting held after the previous read.
        scanner.m_Setting.nScanCode = nScanCode;
        ReadCalibrationLineOnce(scanner, line);
    });
}

void CorrectFarWhite(CSumBuf& farWhite, const CSumBuf& nearWhite, const CSumBuf& limit)
{
    for (int i = 0; i < limit.GetSize() && i < farWhite.GetSize(); ++i) {
        const double f = farWhite[i];
        // A far value of zero is skipped, which avoids dividing by zero. Positions past the end of
        // nearWhite use 0, so they become 0.
        if (f == 0)
            continue;
        const double n = i < nearWhite.GetSize() ? nearWhite[i] : 0;
        farWhite[i] = (UINT)(f * (n / f));
    }
}
