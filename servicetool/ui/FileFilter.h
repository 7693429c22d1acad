#pragma once
// The open or save chooser as one call, on the class library's file dialog
// (so a test's chooser answers it too).
#include "CString.h"

#include <windows.h>

// Runs the open (bOpen) or save dialog; the chosen path, or empty when the
// user cancelled. pszInitial fills the name field (null: empty).
CString ChooseFile(HWND hOwner, BOOL bOpen, const CString& strFilter, const char* pszDefExt, DWORD dwFlags,
                   const char* pszInitial = nullptr);
