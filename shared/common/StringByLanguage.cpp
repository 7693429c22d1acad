/*
 * Finds a resource in one exact language by enumerating the languages the module has it in, then
 * tries the three candidates in order. For strings it picks the 16-string block and walks its
 * length-prefixed strings to the wanted index.
 */
#include "StringByLanguage.h"

#include <string.h>

namespace {

struct LanguageSearch {
    LANGID wanted;
    bool found;
};

// Returning FALSE stops the enumeration at the first exact match. EnumResourceLanguagesW then
// reports failure, so HasResourceLanguage ignores its result and reads found instead.
BOOL CALLBACK MatchLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD wLanguage, LONG_PTR lParam)
{
    LanguageSearch* pSearch = reinterpret_cast<LanguageSearch*>(lParam);
    if (wLanguage == pSearch->wanted) {
        pSearch->found = true;
        return FALSE;
    }
    return TRUE;
}

const void* LockLanguageResource(HMODULE hModule, LPCWSTR pszType, LPCWSTR pszName, LANGID language, DWORD* pcb)
{
    // Checked first because FindResourceExW can return the resource in another language when the
    // exact one is absent.
    if (!HasResourceLanguage(hModule, pszType, pszName, language))
        return NULL;
    HRSRC hRes = FindResourceExW(hModule, pszType, pszName, language);
    if (!hRes)
        return NULL;
    HGLOBAL hData = LoadResource(hModule, hRes);
    if (!hData)
        return NULL;
    if (pcb)
        *pcb = SizeofResource(hModule, hRes);
    return LockResource(hData);
}

// String nId out of its 16-string block: each string is a length word
// followed by that many characters. -1 when the block ends early.
int CopyFromStringBlock(const WCHAR* pBlock, DWORD cbBlock, UINT nId, LPWSTR pszBuffer, int cchBuffer)
{
    const WCHAR* p = pBlock;
    const WCHAR* end = pBlock + cbBlock / sizeof(WCHAR);
    // Example: nId 35 gives index 35 & 15 = 3, so three strings are skipped, each by its length
    // word plus that many characters.
    for (UINT i = 0; i < (nId & 15); ++i) {
        if (p >= end)
            return -1;
        p += 1 + *p;
    }
    // Both the length word and all of its characters must lie inside the block; otherwise the
    // result is -1.
    if (p >= end || p + 1 + *p > end)
        return -1;
    int n = *p;
    // A non-positive buffer size returns the length without copying. LoadStringByLanguage never
    // gets here that way, because it returns 0 earlier.
    if (cchBuffer <= 0)
        return n;
    // Leaves room for the terminator: a 10-character string into an 8-character buffer copies 7.
    if (n > cchBuffer - 1)
        n = cchBuffer - 1;
    memcpy(pszBuffer, p + 1, (size_t)n * sizeof(WCHAR));
    pszBuffer[n] = 0;
    return n;
}

}  // namespace

void LanguageCandidates(LANGID userLanguage, LANGID out[3])
{
    out[0] = userLanguage;
    // Keeps the primary language in the low 10 bits and sets sublanguage 1, so 0x0807 becomes
    // 0x0407.
    out[1] = (LANGID)((userLanguage & 0x3FF) | 0x400);
    out[2] = FallbackLanguage;
}

BOOL HasResourceLanguage(HMODULE hModule, LPCWSTR pszType, LPCWSTR pszName, LANGID language)
{
    LanguageSearch search = {language, false};
    EnumResourceLanguagesW(hModule, pszType, pszName, MatchLanguage, reinterpret_cast<LONG_PTR>(&search));
    return search.found;
}

const void* LockResourceByLanguage(HMODULE hModule, LPCWSTR pszType, LPCWSTR pszName, LANGID userLanguage,
                                   DWORD* pcb)
{
    LANGID candidates[3];
    LanguageCandidates(userLanguage, candidates);
    for (LANGID language : candidates) {
        if (const void* p = LockLanguageResource(hModule, pszType, pszName, language, pcb))
            return p;
    }
    return NULL;
}

int LoadStringByLanguage(HMODULE hModule, UINT nId, LANGID userLanguage, LPWSTR pszBuffer, int cchBuffer)
{
    if (!pszBuffer || cchBuffer <= 0)
        return 0;
    pszBuffer[0] = 0;
    // Strings come in blocks of sixteen, block n + 1 holding ids 16n to 16n + 15.
    DWORD cb = 0;
    // Example: nId 35 lives in block (35 >> 4) + 1 = 3.
    const void* p = LockResourceByLanguage(hModule, MAKEINTRESOURCEW(6) /* RT_STRING */,
                                           MAKEINTRESOURCEW((nId >> 4) + 1), userLanguage, &cb);
    if (!p)
        return LoadStringW(hModule, nId, pszBuffer, cchBuffer);
    int n = CopyFromStringBlock(static_cast<const WCHAR*>(p), cb, nId, pszBuffer, cchBuffer);
    // On a malformed block the buffer stays empty from the earlier terminator, and 0 is returned.
    return n < 0 ? 0 : n;
}

int LoadStringByLanguage(HMODULE hModule, UINT nId, LPWSTR pszBuffer, int cchBuffer)
{
    return LoadStringByLanguage(hModule, nId, GetUserDefaultLangID(), pszBuffer, cchBuffer);
}
