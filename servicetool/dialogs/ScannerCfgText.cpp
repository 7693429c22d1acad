/*
 * Converts configuration values between text, numbers and big-endian item bytes for the editor's
 * pages. ParseCfgNumber reads an edit's text loosely while it is typed, while ParseCfgValue checks
 * a text strictly against an item's size before anything is written. FormatCfgRefusal builds the
 * message for a refused text from the same size limit. CfgBytesToValue and CfgValueToBytes move a
 * value in and out of an item's bytes, high byte first.
 */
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
    // Hex digits are folded in without any check: in "1G" the G counts 0, giving 16, and more than
    // eight digits wrap past 32 bits.
    for (const char* p = pszText; *p; ++p) {
        char c = *p;
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
        const char* found = c ? strchr(kDigits, c) : nullptr;
        value = value * 16 + (found ? (DWORD)(found - kDigits) : 0);
    }
    return value;
}

namespace {

DWORD CfgMaxValue(size_t nBytes)
{
    // The largest value nBytes bytes hold: 0 for 0 bytes, 255 for 1 and 65535 for 2; four or more
    // bytes are capped at 32 bits, where the shift would be too wide.
    return nBytes >= 4 ? 0xFFFFFFFFu : (DWORD)((1u << (8 * nBytes)) - 1);
}

} // namespace

BOOL ParseCfgValue(const char* pszText, BOOL bHex, size_t nBytes, DWORD& dwValue)
{
    const std::string text(pszText ? pszText : "");
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t'))
        ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t'))
        --e;
    const unsigned long long limit = CfgMaxValue(nBytes);
    const unsigned base = bHex ? 16 : 10;
    unsigned long long value = 0;
    for (size_t i = b; i < e; ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = (unsigned)(c - '0');
        else if (bHex && c >= 'A' && c <= 'F')
            digit = (unsigned)(c - 'A' + 10);
        else if (bHex && c >= 'a' && c <= 'f')
            digit = (unsigned)(c - 'a' + 10);
        else
            return FALSE;
        // The check after every digit keeps value below the limit times the base plus one digit,
        // so the 64-bit sum never wraps; decimal "256" for one byte stops at 256 > 255.
        value = value * base + digit;
        if (value > limit)
            return FALSE;
    }
    dwValue = (DWORD)value;
    return TRUE;
}

CString FormatCfgRefusal(const char* pszText, BOOL bHex, size_t nBytes)
{
    CString text;
    text.Format("\"%s\" is not a %s number from 0 to %s.\nNothing was written.", pszText ? pszText : "",
                bHex ? "hexadecimal" : "decimal", (const char*)FormatCfgNumber(CfgMaxValue(nBytes), bHex));
    return text;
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
        // A shift of 32 or more is undefined for a 32-bit value, hence the guard; for 2 bytes,
        // 0x1234 becomes 12 34.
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
