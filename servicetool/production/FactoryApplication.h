#pragma once
// The production application that the factory tool starts with the scanner
// released. Its path is stored without the extension; the program run is
// that path with ".exe".
#include "CString.h"
#include <windows.h>

// The chosen file's path without its extension (only the last name's).
CString StripApplicationExtension(const CString& strPath);
// The program file of a stored selection: the path and "." and strExt.
CString MakeApplicationFile(const CString& strSelected, const char* pszExt);
// The command line: the program file in double quotes.
CString MakeApplicationCommandLine(const CString& strFile);

// Starts the program (no inherited handles, normal priority) and waits until
// it has ended. FALSE when it could not be started; *pdwError then gets the
// system's error code.
BOOL RunApplicationAndWait(const CString& strFile, DWORD* pdwError);
// The system's text for an error code, without the trailing line end.
CString SystemErrorText(DWORD dwError);
