#pragma once
// The text shown for a failed file operation: the file's path, a line end
// and the system's message for the error code ("Error" when it has none).
#include "CString.h"

#include <windows.h>

CString SystemErrorText(DWORD dwError, const char* pszPath);
