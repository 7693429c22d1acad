#pragma once
// The tool's ini file beside the program: read at each access, never
// written.
#include "CString.h"

// The path in upper case with the file name's extension (".EXE") turned
// into ".INI"; a name without one gets ".INI" appended, so the program
// itself is never read as its ini file.
CString MakeToolIniPath(const CString& strModulePath);
CString GetToolIniPath();

int ReadToolIniInt(const char* pszSection, const char* pszKey, int nDefault);
// At most 1023 characters.
CString ReadToolIniString(const char* pszSection, const char* pszKey, const char* pszDefault);
