/*
 * Looks up resources in the user's language through the shared by-language helpers: dialog
 * templates, strings read into a growing buffer, and message boxes built from those strings.
 */
#include "LanguageResources.h"

#include "ModelTraits.h"
#include "PageOperations.h"

const DLGTEMPLATE* FindDialogTemplate(HMODULE hModule, UINT nId, LANGID userLanguage)
{
    return static_cast<const DLGTEMPLATE*>(
        LockResourceByLanguage(hModule, MAKEINTRESOURCEW(5) /* RT_DIALOG */, MAKEINTRESOURCEW(nId), userLanguage, NULL));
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
        // A missing or empty string gives null.
        if (n <= 0) {
            LocalFree(buffer);
            return NULL;
        }
        // Example: a 30-character string in 32 slots fails 30 < 30 and is read again with 64; at
        // 1024 the buffer is returned even if the string was cut.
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
