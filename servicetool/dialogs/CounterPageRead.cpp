/*
 * Reads the counter page into a zeroed buffer and builds the serial-number field.
 * WriteSerialNumberText patches that field into the page through the scanner's read-patch-write
 * call.
 */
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

void MakeSerialNumberField(const char* pszText, BYTE field[16])
{
    // The whole field is cleared first, so a short text leaves zeros after it: "AB" gives 'A', 'B'
    // and 14 zero bytes.
    memset(field, 0, CounterPage::SerialNumberLength);
    // A null text is treated as empty and gives an all-zero field.
    const char* text = pszText ? pszText : "";
    // The last byte stays zero: the field always ends the text.
    memcpy(field, text, strnlen(text, CounterPage::SerialNumberLength - 1));
}

void WriteSerialNumberText(CScanner& scanner, const char* pszText)
{
    BYTE field[CounterPage::SerialNumberLength];
    MakeSerialNumberField(pszText, field);
    scanner.PatchServiceData(CounterPage::Qualifier,
                             [&](BYTE* p) { memcpy(p + CounterPage::SerialNumber, field, sizeof field); });
}
