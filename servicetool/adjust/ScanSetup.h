#pragma once
// The pages every scan of the tool sends before its SCAN.
class CScannerEngine;

// The scan-mode, filter and additional scan-mode pages (the last skipped)
// and both windows, all from the scanner's own setting block.
void SendScanSetup(CScannerEngine& scanner);
