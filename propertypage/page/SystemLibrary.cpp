/*
 * Loads a DLL by its system-folder path; NULL when that folder is unknown or the path exceeds
 * MAX_PATH.
 */
#include "SystemLibrary.h"

HMODULE LoadSystemLibrary(const WCHAR* pszFileName)
{
    WCHAR path[MAX_PATH];
    UINT n = GetSystemDirectoryW(path, MAX_PATH);
    if (n == 0 || n + 1 + (UINT)lstrlenW(pszFileName) >= MAX_PATH)
        return NULL;
    lstrcatW(path, L"\\");
    lstrcatW(path, pszFileName);
    return LoadLibraryW(path);
}
