#include "LanguageResources.h"

#include "ModelTraits.h"
#include "PageOperations.h"

namespace {

struct LanguageSearch {
    LANGID wanted;
    bool found;
};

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
    for (UINT i = 0; i < (nId & 15); ++i) {
        if (p >= end)
            return -1;
        p += 1 + *p;
    }
    if (p >= end || p + 1 + *p > end)
        return -1;
    int n = *p;
    if (cchBuffer <= 0)
        return n;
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
    out[1] = (LANGID)((userLanguage & 0x3FF) | 0x400);
    out[2] = FallbackLanguage;
}

BOOL HasResourceLanguage(HMODULE hModule, LPCWSTR pszType, LPCWSTR pszName, LANGID language)
{
    LanguageSearch search = {language, false};
    EnumResourceLanguagesW(hModule, pszType, pszName, MatchLanguage, reinterpret_cast<LONG_PTR>(&search));
    return search.found;
}

int LoadStringByLanguage(HMODULE hModule, UINT nId, LANGID userLanguage, LPWSTR pszBuffer, int cchBuffer)
{
    if (!pszBuffer || cchBuffer <= 0)
        return 0;
    pszBuffer[0] = 0;
    LANGID candidates[3];
    LanguageCandidates(userLanguage, candidates);
    LPCWSTR block = MAKEINTRESOURCEW((nId >> 4) + 1);
    for (LANGID language : candidates) {
        DWORD cb = 0;
        const void* p = LockLanguageResource(hModule, MAKEINTRESOURCEW(6) /* RT_STRING */, block, language, &cb);
        if (!p)
            continue;
        int n = CopyFromStringBlock(static_cast<const WCHAR*>(p), cb, nId, pszBuffer, cchBuffer);
        return n < 0 ? 0 : n;
    }
    return LoadStringW(hModule, nId, pszBuffer, cchBuffer);
}

int LoadStringByLanguage(HMODULE hModule, UINT nId, LPWSTR pszBuffer, int cchBuffer)
{
    return LoadStringByLanguage(hModule, nId, GetUserDefaultLangID(), pszBuffer, cchBuffer);
}

const DLGTEMPLATE* FindDialogTemplate(HMODULE hModule, UINT nId, LANGID userLanguage)
{
    LANGID candidates[3];
    LanguageCandidates(userLanguage, candidates);
    for (LANGID language : candidates) {
        const void* p = LockLanguageResource(hModule, MAKEINTRESOURCEW(5) /* RT_DIALOG */, MAKEINTRESOURCEW(nId),
                                             language, NULL);
        if (p)
            return static_cast<const DLGTEMPLATE*>(p);
    }
    return NULL;
}

const DLGTEMPLATE* FindDialogTemplate(HMODULE hModule, UINT nId)
{
    return FindDialogTemplate(hModule, nId, GetUserDefaultLangID());
}

LPWSTR LoadResString(HMODULE hModule, UINT nId)
{
    const int cchMax = 1024;
    for (int cch = 32;; cch *= 2) {
        LPWSTR buffer = static_cast<LPWSTR>(LocalAlloc(LPTR, (size_t)cch * sizeof(WCHAR)));
        if (!buffer)
            return NULL;
        int n = LoadStringByLanguage(hModule, nId, buffer, cch);
        if (n <= 0) {
            LocalFree(buffer);
            return NULL;
        }
        if (n < cch - 2 || cch >= cchMax)
            return buffer;
        LocalFree(buffer);
    }
}

int ShowMessage(HWND hOwner, UINT nId, UINT uType, LPCWSTR pszFallback)
{
    LPWSTR text = g_hPageResources ? LoadResString(g_hPageResources, nId) : NULL;
    int result = MessageBoxExW(hOwner, text ? text : (pszFallback ? pszFallback : L""), GetModelTraits().pszCaption,
                               uType, GetUserDefaultLangID());
    if (text)
        LocalFree(text);
    return result;
}
