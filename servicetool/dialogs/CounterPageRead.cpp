#include "CounterPageRead.h"

#include "DevicePages.h"
#include "Scanner.h"

#include <cstring>

void ReadCounterPage(CScanner& scanner, CByteArray& page)
{
    page.SetSize(CounterPage::Size);
    memset(page.GetData(), 0, CounterPage::Size);
    scanner.CmdReadServiceData(page);
}
