#include "ScannerCfgText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

DWORD ParseCfgNumber(const char* pszText, BOOL bHex)
{
    if (!pszText)
        return 0;
    if (!bHex)
        return (DWORD)strtoul(pszText, nullptr, 10);
    static const char kDigits[] = "0123456789ABCDEF";
    DWORD value = 0;
    for (const char* p = pszText; *p; ++p) {
        char c = *p;
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
        const char* found = c ? strchr(kDigits, c) : nullptr;
        value = value * 16 + (found ? (DWORD)(found - kDigits) : 0);
    }
    return value;
}

CString FormatCfgNumber(DWORD dwValue, BOOL bHex)
{
    char text[16];
    snprintf(text, sizeof text, bHex ? "%lX" : "%lu", (unsigned long)dwValue);
    return CString(text);
}

DWORD CfgBytesToValue(const BYTE* pBytes, size_t nSize)
{
    DWORD value = 0;
    for (size_t i = 0; i < nSize; ++i)
        value = value << 8 | pBytes[i];
    return value;
}

void CfgValueToBytes(DWORD dwValue, BYTE* pBytes, size_t nSize)
{
    for (size_t i = 0; i < nSize; ++i) {
        const size_t nShift = (nSize - 1 - i) * 8;
        pBytes[i] = nShift < 32 ? (BYTE)(dwValue >> nShift) : 0;
    }
}

CString FormatCfgStatus(const char* pszName, const BYTE* pBytes, size_t nSize)
{
    std::string text(pszName ? pszName : "");
    text += " : ";
    char byte[4];
    for (size_t i = 0; i < nSize; ++i) {
        snprintf(byte, sizeof byte, "%02X ", pBytes[i]);
        text += byte;
    }
    return CString(text);
}
