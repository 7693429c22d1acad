#pragma once
// The save-file chooser of the tool's dialogs: the system's "Save As" box
// with the read-only check box hidden.
#include "CString.h"

#include <windows.h>

// The path chosen, or empty when the user cancelled. pszFilter is the
// "|"-separated filter text (already translated), pszInitialFile the name
// the box opens with (empty for none).
CString ChooseSaveFile(HWND hOwner, const char* pszDefExt, const char* pszInitialFile, const char* pszFilter);
