/*
 * Sends the scan-mode, filter and add-scan-mode pages, then windows 0 and 1.
 */
#include "ScanSetup.h"

#include "ScannerEngine.h"

void SendScanSetup(CScannerEngine& scanner)
{
    scanner.CmdDefineScanMode();
    scanner.CmdDefineFilterScanMode();
    scanner.CmdDefineAddScanMode(1);
    scanner.CmdSetWindow(0);
    scanner.CmdSetWindow(1);
}
