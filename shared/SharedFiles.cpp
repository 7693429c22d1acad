#include "SharedFiles.h"
#include "RegKeyHandle.h"
#include <tchar.h>
#include <shlobj.h>
#include <initializer_list>
#include <type_traits>

static_assert(std::is_same<TCHAR, SFCHAR>::value,
              "the wide build compiles with UNICODE, the ANSI build without");

namespace {

const TCHAR kSharedFilesKey[] = _T("SOFTWARE\\Tarvo Electronics Inc.\\Shared Files");
const TCHAR kCurrentVersionKey[] = _T("SOFTWARE\\Microsoft\\Windows\\CurrentVersion");

typedef BOOL (WINAPI *PFN_SHGetSpecialFolderPath)(HWND, LPTSTR, int, BOOL);

#ifdef UNICODE
const char kShellFolderExport[] = "SHGetSpecialFolderPathW";
#else
const char kShellFolderExport[] = "SHGetSpecialFolderPathA";
#endif

// Joins the parts with backslashes; FALSE when the result would not fit, so
// that a cut path is never loaded.
BOOL JoinPath(TCHAR (&out)[MAX_PATH], std::initializer_list<LPCTSTR> parts)
{
    size_t used = 0;
    for (LPCTSTR part : parts) {
        const size_t len = _tcslen(part);
        const size_t sep = used ? 1 : 0;
        if (used + sep + len >= MAX_PATH)
            return FALSE;
        if (sep)
            out[used++] = _T('\\');
        memcpy(out + used, part, len * sizeof(TCHAR));
        used += len;
    }
    out[used] = 0;
    return TRUE;
}

// A registry value that names a full path, or FALSE.
BOOL ReadHklmPath(LPCTSTR pszKey, LPCTSTR pszValue, TCHAR (&out)[MAX_PATH])
{
    DWORD cb = sizeof(out);
    return ReadHklmString(pszKey, pszValue, out, &cb) == 0 && IsFullPath(out);
}

// The shell's folder, only when Shell32.dll is loaded already.
BOOL GetShellFolder(int csidl, TCHAR (&out)[MAX_PATH])
{
    HMODULE hShell = GetModuleHandle(_T("Shell32.dll"));
    if (!hShell)
        return FALSE;
    PFN_SHGetSpecialFolderPath pfn = reinterpret_cast<PFN_SHGetSpecialFolderPath>(
        reinterpret_cast<void*>(GetProcAddress(hShell, kShellFolderExport)));
    if (!pfn)
        return FALSE;
    out[0] = 0;
    return pfn(NULL, out, csidl, FALSE) && IsFullPath(out);
}

const TCHAR kMakerFolder[] = _T("Tarvo Electronics");
const TCHAR kMakerSharedFolder[] = _T("Tarvo Electronics\\Shared Files");
const int kSearchSteps = 7;

// Where step n of the search looks for a bare file name, as a full path;
// FALSE when that place is not known on this system.
BOOL CandidatePath(int step, LPCTSTR pszFileName, TCHAR (&path)[MAX_PATH])
{
    TCHAR folder[MAX_PATH];
    switch (step) {
    case 0:
        return ReadHklmPath(kSharedFilesKey, pszFileName, path);
    case 1:
        return ReadHklmPath(kSharedFilesKey, NULL, folder)
            && JoinPath(path, {folder, pszFileName});
    case 2:
        return GetShellFolder(CSIDL_PROGRAM_FILES, folder)
            && JoinPath(path, {folder, kMakerSharedFolder, pszFileName});
    case 3:
        return ReadHklmPath(kCurrentVersionKey, _T("ProgramFilesDir"), folder)
            && JoinPath(path, {folder, kMakerSharedFolder, pszFileName});
    case 4:
        return GetShellFolder(CSIDL_PROGRAM_FILES_COMMON, folder)
            && JoinPath(path, {folder, kMakerFolder, pszFileName});
    case 5:
        return ReadHklmPath(kCurrentVersionKey, _T("CommonFilesDir"), folder)
            && JoinPath(path, {folder, kMakerFolder, pszFileName});
    case 6: {
        // The system folder by full path: the system's own search would
        // also look in the current and the program's folder.
        const UINT n = GetSystemDirectory(folder, MAX_PATH);
        return n > 0 && n < MAX_PATH && JoinPath(path, {folder, pszFileName});
    }
    }
    return FALSE;
}

} // namespace

BOOL IsFullPath(LPCSFSTR pszPath)
{
    if (!pszPath)
        return FALSE;
    const TCHAR c = pszPath[0];
    if (((c >= _T('A') && c <= _T('Z')) || (c >= _T('a') && c <= _T('z')))
        && pszPath[1] == _T(':') && (pszPath[2] == _T('\\') || pszPath[2] == _T('/')))
        return TRUE;
    return pszPath[0] == _T('\\') && pszPath[1] == _T('\\') && pszPath[2] != 0;
}

LONG ReadHklmString(LPCSFSTR pszKeyPath, LPCSFSTR pszValueName, LPSFSTR pszBuffer, DWORD* pcbData)
{
    CRegKeyHandle hKey;
    LONG rc = hKey.Open(HKEY_LOCAL_MACHINE, pszKeyPath, KEY_READ);
    if (rc == ERROR_FILE_NOT_FOUND)
        return ERROR_PATH_NOT_FOUND;
    if (rc != ERROR_SUCCESS)
        return rc;
    if (!pszBuffer || !pcbData || *pcbData < sizeof(TCHAR))
        return ERROR_MORE_DATA;
    // One character stays free for the terminator a stored value may lack.
    DWORD type = REG_NONE;
    DWORD cb = *pcbData - sizeof(TCHAR);
    rc = RegQueryValueEx(hKey, pszValueName, NULL, &type, reinterpret_cast<BYTE*>(pszBuffer), &cb);
    if ((rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) && type != REG_SZ) {
        pszBuffer[0] = 0;
        return -1;
    }
    if (rc != ERROR_SUCCESS) {
        pszBuffer[0] = 0;
        return rc;
    }
    pszBuffer[cb / sizeof(TCHAR)] = 0;
    *pcbData = cb;
    return 0;
}

HMODULE LoadLibraryLogged(LPCSFSTR pszPath, DWORD dwFlags)
{
    return LoadLibraryEx(pszPath, NULL, dwFlags);
}

HMODULE LoadSharedLibrary(LPCSFSTR pszFileName, DWORD dwFlags)
{
    if (!pszFileName || !*pszFileName)
        return NULL;
    if (_tcschr(pszFileName, _T('\\')))
        return LoadLibraryLogged(pszFileName, dwFlags);

    TCHAR path[MAX_PATH];
    for (int step = 0; step < kSearchSteps; ++step) {
        if (!CandidatePath(step, pszFileName, path))
            continue;
        if (HMODULE hModule = LoadLibraryLogged(path, dwFlags))
            return hModule;
    }
    return NULL;
}
