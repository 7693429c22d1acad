#include "ScanSetup.h"

#include "Scanner.h"

void SendScanSetup(CScanner& scanner)
{
    scanner.CmdDefineScanMode();
    scanner.CmdDefineFilterScanMode();
    scanner.CmdDefineAddScanMode(1);
    scanner.CmdSetWindow(0);
    scanner.CmdSetWindow(1);
}
