/*
 * Reads the running program's path and string values from a file's version resource. The whole
 * resource block is loaded, its first language/code-page pair picks the string table, and the
 * value is copied up to its terminator. Every failure gives an empty string.
 */
#include "VersionInfo.h"
#include <windows.h>
#include <cstdio>
#include <vector>

CString GetModuleFilePath()
{
    char path[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A path cut at MAX_PATH is no path at all.
    if (n == 0 || n >= MAX_PATH)
        return CString();
    return CString(path, (int)n);
}

CString GetFileVersionString(const char* pszFilePath, const char* pszValueName)
{
    if (!pszFilePath || !*pszFilePath)
        return CString();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(pszFilePath, &handle);
    if (size == 0)
        return CString();
    // pTranslation and pValue point into this block, so it must live until the value has been
    // copied.
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoA(pszFilePath, 0, size, block.data()))
        return CString();

    struct LangCodePage {
        WORD wLanguage;
        WORD wCodePage;
    };
    LangCodePage* pTranslation = nullptr;
    UINT cbTranslation = 0;
    // Only the first pair is used, even when the file lists several languages.
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", (void**)&pTranslation, &cbTranslation) ||
        !pTranslation || cbTranslation < sizeof(LangCodePage))
        return CString();

    char query[128];
    // For language 0x0409 and code page 0x04b0 this builds "\StringFileInfo\040904b0\FileVersion".
    snprintf(query, sizeof(query), "\\StringFileInfo\\%04x%04x\\%s", pTranslation->wLanguage,
             pTranslation->wCodePage, pszValueName);
    char* pValue = nullptr;
    UINT cchValue = 0;
    if (!VerQueryValueA(block.data(), query, (void**)&pValue, &cchValue) || !pValue || cchValue == 0)
        return CString();
    // The count may or may not include the terminator; never read past it.
    int n = 0;
    while (n < (int)cchValue && pValue[n])
        ++n;
    return CString(pValue, n);
}

CString GetFileVersionText(const char* pszFilePath)
{
    return GetFileVersionString(pszFilePath, "FileVersion");
}

CString GetFileCopyrightText(const char* pszFilePath)
{
    return GetFileVersionString(pszFilePath, "LegalCopyright");
}
