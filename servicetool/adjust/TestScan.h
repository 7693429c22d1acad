#pragma once
// The steps of one test scan on the scanner's own setting block: its
// window, start and page read, the averaged calibration lines taken before
// it, and the fixed analog values some tests scan with.
#include "MessageQueue.h"
#include "SumBuf.h"

#include <functional>

class CScannerEngine;
struct tagSETTING;

// The test-scan window: full width and length at dpi, 8 bits, one side or
// both, grey (nGray 1) or colour (0), started by its caller. FALSE, with
// the setting changed only up to the colour mode, for another nGray.
BOOL SetTestScanMode(CScannerEngine& scanner, int nDpi, BOOL bSimplex, int nGray);
// Full width and length at the setting's resolution, filter byte 3, no
// window option, started by its caller.
void SetFullPageWindow(CScannerEngine& scanner);
// The scan-mode pages, both windows and SCAN.
void StartTestScan(CScannerEngine& scanner);
// The page's blocks into the queue, then the page information read, whose
// content and error are of no use here.
void ReadTestScanPage(CScannerEngine& scanner, CMessageQueue& queue);

// Gains 0, offsets 157, 132, 85 and LED levels 290, 407, 232 (red, green,
// blue) for both sides in the registers the analog page sends.
void SetFixedAnalogValues(tagSETTING& setting);

// CScannerEngine::ReadCalibrationLine with the scan code the caller set, after
// clearing the filter byte and window option a test scan leaves behind.
void ReadCalibrationLineOnce(CScannerEngine& scanner, CSumBuf& line);
// nCount lines from readLine added up and divided by nCount (truncating).
void AverageLines(CSumBuf& average, int nCount, const std::function<void(CSumBuf&)>& readLine);
// nCount calibration lines with the scan code, averaged.
void AverageCalibrationLines(CScannerEngine& scanner, int nScanCode, int nCount, CSumBuf& average);
// Each position below the size of limit: far × (near / far), in double
// precision, truncated; 0 stays 0.
void CorrectFarWhite(CSumBuf& farWhite, const CSumBuf& nearWhite, const CSumBuf& limit);
