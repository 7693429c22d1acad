#pragma once
// The loader of the maker's shared DLLs (the one-touch component among
// them), found through the "Shared Files" registry key and the maker's
// folders under Program Files and Common Files.
#include "SharedText.h"

// Reads a REG_SZ value (null name: the key's default value) under
// HKEY_LOCAL_MACHINE, opened for reading only. *pcbData is the buffer size in
// bytes on entry and the size of the value's data on return; the text is
// always terminated, even when the stored value is not. Returns 0,
// ERROR_PATH_NOT_FOUND when the key does not exist, -1 when the value is not
// a REG_SZ, otherwise the registry's error (ERROR_FILE_NOT_FOUND for a
// missing value, ERROR_MORE_DATA when the buffer is too small).
LONG ReadHklmString(LPCSFSTR pszKeyPath, LPCSFSTR pszValueName, LPSFSTR pszBuffer, DWORD* pcbData);

// LoadLibraryEx with the given flags.
HMODULE LoadLibraryLogged(LPCSFSTR pszPath, DWORD dwFlags);

// A name with a backslash is loaded as given and nothing else is tried. A
// bare file name is looked for, first hit wins, in: the "Shared Files" value
// named after it (a full path); the folder in that key's default value; the
// shell's and the registry's Program Files folder, "Tarvo Electronics\Shared
// Files" below; the shell's and the registry's Common Files folder,
// "Tarvo Electronics" below; the system folder. Paths taken from the
// registry must be full paths, and the bare name is never handed to the
// system's own search, so no DLL planted in the current or the program's
// folder is ever loaded.
HMODULE LoadSharedLibrary(LPCSFSTR pszFileName, DWORD dwFlags);

// A drive path ("C:\...") or a UNC path ("\\server\share..."); not a name,
// a relative path or a path from the root of the current drive.
BOOL IsFullPath(LPCSFSTR pszPath);
