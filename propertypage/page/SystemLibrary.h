#pragma once
#include <windows.h>

// A DLL of the system folder, loaded by its full path so that no copy in
// the control panel's folders is ever taken.
HMODULE LoadSystemLibrary(const WCHAR* pszFileName);
