#pragma once
// The running program's path and the texts of a file's version resource.
#include "CString.h"

// Full path of the running program (at most MAX_PATH characters).
CString GetModuleFilePath();

// "FileVersion" and "LegalCopyright" of the file's version resource, from
// the string table of the first language/code-page pair listed under
// "\VarFileInfo\Translation"; "" when the file, the resource or the value
// is missing.
CString GetFileVersionText(const char* pszFilePath);
CString GetFileCopyrightText(const char* pszFilePath);
// Any string value of that table.
CString GetFileVersionString(const char* pszFilePath, const char* pszValueName);
