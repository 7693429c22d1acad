/*
 * Parses and formats the hexadecimal text of the memory dialogs. Both parsers end in one shared
 * digit loop that accumulates into a DWORD. The formatters build upper-case hex with snprintf or a
 * digit table, and DumpChunkSize sizes each read of a dump save.
 */
#include "MemoryText.h"
#include "AddressData.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

BOOL ParseDigits(const char* p, size_t n, DWORD* pdwValue)
{
    DWORD value = 0;
    for (size_t i = 0; i < n; ++i) {
        const int d = HexDigitValue(p[i]);
        if (d < 0)
            return FALSE;
        // Shifting a DWORD drops the high digits, so "123456789" gives 0x23456789; n of 0 gives 0.
        value = value * 16 + (DWORD)d;
    }
    *pdwValue = value;
    return TRUE;
}

} // namespace

BOOL ParseHardwareHex(const char* pszText, DWORD* pdwValue)
{
    // A null text is treated as empty and so parses as 0.
    if (!pszText)
        pszText = "";
    return ParseDigits(pszText, strlen(pszText), pdwValue);
}

BOOL ParseAddressHex(const char* pszText, DWORD* pdwValue)
{
    if (!pszText)
        return FALSE;
    const char* p = pszText;
    size_t n = strlen(p);
    // Prefix and suffix are stripped before the digit check: "0x1Fh" leaves "1F", which gives 31,
    // while "0x" or "h" alone leave nothing and are refused.
    if (n >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        n -= 2;
    }
    if (n > 0 && (p[n - 1] == 'h' || p[n - 1] == 'H'))
        --n;
    if (n == 0)
        return FALSE;
    return ParseDigits(p, n, pdwValue);
}

CString FormatHexDigits(DWORD dwValue, int nDigits)
{
    char text[16];
    snprintf(text, sizeof text, "%0*lX", nDigits, (unsigned long)dwValue);
    return CString(text);
}

CString FormatMemoryDump(const BYTE* pData, size_t nLength)
{
    std::string text;
    // Capacity estimate: three characters per byte plus two for each full line.
    text.reserve(nLength * 3 + nLength / 16 * 2);
    static const char kDigits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < nLength; ++i) {
        text += kDigits[pData[i] >> 4];
        text += kDigits[pData[i] & 15];
        const size_t n = i + 1;
        // The separator goes after each byte: CR LF after every 16th, '-' after every 8th,
        // otherwise a blank.
        if (n % 16 == 0)
            text += "\r\n";
        else if (n % 8 == 0)
            text += '-';
        else
            text += ' ';
    }
    return CString(text);
}

DWORD DumpChunkSize(DWORD dwRemaining)
{
    if (dwRemaining > 256)
        return 256;
    // Rounds up to a 32-byte multiple: 40 gives 64, 256 gives 256, and 0 gives 0.
    return (dwRemaining + 31) / 32 * 32;
}
