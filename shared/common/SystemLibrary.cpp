/*
 * Loads a DLL from the system folder only: first through the loader's system-folder search flag,
 * then, where that flag is rejected, by its full path there.
 */
#include "SystemLibrary.h"

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

HMODULE LoadSystemLibrary(const WCHAR* pszFileName)
{
    if (!pszFileName || !*pszFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return NULL;
    }
    HMODULE hModule = LoadLibraryExW(pszFileName, NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Systems without the search flags refuse it as a bad parameter.
    if (hModule || GetLastError() != ERROR_INVALID_PARAMETER)
        return hModule;
    WCHAR path[MAX_PATH];
    UINT n = GetSystemDirectoryW(path, MAX_PATH);
    // The 2 covers the backslash and the terminator. No system folder, or a path that would not
    // fit, fails with ERROR_FILENAME_EXCED_RANGE.
    if (n == 0 || n + 2 + (UINT)lstrlenW(pszFileName) >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return NULL;
    }
    lstrcatW(path, L"\\");
    lstrcatW(path, pszFileName);
    return LoadLibraryW(path);
}
