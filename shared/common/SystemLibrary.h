#pragma once
// A DLL of the system folder and nowhere else: never a copy in the
// program's folder, the current folder or the search path.
#include <windows.h>

// Through the loader's own system-folder search where the system has it,
// by the full path in the system folder where it does not. Null with the
// loader's error when the DLL cannot be loaded.
HMODULE LoadSystemLibrary(const WCHAR* pszFileName);
