#pragma once
// The system's file dialogs: the filter from its "|"-separated text, and
// the open or save chooser built on it.
#include "CString.h"

#include <windows.h>

#include <vector>

std::vector<char> MakeFileFilter(const CString& strFilter);

// Runs the open (bOpen) or save dialog; the chosen path, or empty when the
// user cancelled. pszInitial fills the name field (null: empty);
// pnNameOffset, when given, receives where the name starts in the path.
CString ChooseFile(HWND hOwner, BOOL bOpen, const CString& strFilter, const char* pszDefExt, DWORD dwFlags,
                   const char* pszInitial = nullptr, int* pnNameOffset = nullptr);
