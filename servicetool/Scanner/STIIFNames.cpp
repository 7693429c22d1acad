/*
 * Turns the wide names of a still-image device list into ANSI text and compares a local name with
 * an accepted "STI\" name by prefix; the device walk uses these before it opens anything.
 */
#include "STIIFNames.h"

#include <string.h>
#include <vector>

const char StiAcceptedPrefix[] = "STI\\";

BOOL StiAcceptedNameMatches(const char* pszAccepted, const char* pszLocalName)
{
    const size_t prefix = sizeof StiAcceptedPrefix - 1;
    if (!pszAccepted || strncmp(pszAccepted, StiAcceptedPrefix, prefix) != 0)
        return FALSE;
    const char* rest = pszAccepted + prefix;
    // Prefix match on the local name: "STI\Scan" matches "Scanner 1". A null local name counts as
    // empty and matches only "STI\" alone.
    return strncmp(pszLocalName ? pszLocalName : "", rest, strlen(rest)) == 0;
}

void StiLocalNameToAnsi(LPCWSTR pszLocalName, char (&szOut)[StiLocalNameBytes])
{
    szOut[0] = '\0';
    if (!pszLocalName)
        return;
    // Converted whole, then cut: a long name still matches on its start.
    int n = WideCharToMultiByte(CP_ACP, 0, pszLocalName, -1, NULL, 0, NULL, NULL);
    if (n <= 0)
        return;
    std::vector<char> all((size_t)n);
    if (WideCharToMultiByte(CP_ACP, 0, pszLocalName, -1, all.data(), n, NULL, NULL) <= 0)
        return;
    size_t keep = strnlen(all.data(), (size_t)n);
    if (keep > StiLocalNameBytes - 1)
        keep = StiLocalNameBytes - 1;
    memcpy(szOut, all.data(), keep);
    szOut[keep] = '\0';
}

BOOL StiInternalNameToAnsi(const WCHAR* pszInternalName, int nFieldChars, char* pszOut, int cbOut)
{
    if (!pszInternalName || nFieldChars <= 0 || !pszOut || cbOut <= 0)
        return FALSE;
    size_t len = wcsnlen(pszInternalName, (size_t)nFieldChars);
    // A field filled to nFieldChars with no terminator is refused; converting len + 1 characters
    // carries the terminator into pszOut.
    if (len == (size_t)nFieldChars)
        return FALSE;
    return WideCharToMultiByte(CP_ACP, 0, pszInternalName, (int)len + 1, pszOut, cbOut, NULL, NULL) > 0;
}
