#pragma once
// The role check of start-up. The access code comes from the key file beside
// the program (attempt 0), else the stored setting General/"Key" (attempt 1),
// else the password dialog, asked again and again (attempts 2 and later)
// until a code matches or the user gives up. The key file and the setting
// are prepared by whoever installs the tool; nothing here writes them.
#include "AccessCodes.h"
#include "CString.h"
#include <functional>

class COvnTrace;

// Asks for a code: IDOK with the entered text in rText, any other result
// when the user gave up.
typedef std::function<int(CString& rText)> PasswordPrompt;

// The program's key file: the path upper-cased, every ".EXE" replaced by
// ".KEY" (so "tool.exe" looks for "TOOL.KEY").
CString GetKeyFilePath(const char* pszProgramPath);
// First line of a text file without its line end; "" when it is missing or
// cannot be read. At most nMaxChars + 1 characters are read: a longer line
// comes back cut to that many, still too long to be a code, and the rest of
// the file is never read.
CString ReadKeyFileLine(const char* pszPath, size_t nMaxChars = kAccessCodeMaxLength);

// The role of the first code that matches (UserRole.h), or RoleNone when the
// user cancelled the password dialog. The "Key" setting is read from the
// application's profile section pszGeneralSection. The factory role opens
// the trace log first (pTrace: the process-wide trace when null).
int CheckUserRole(const char* pszProgramPath, const char* pszGeneralSection, const CAccessCodeTable& codes,
                  const PasswordPrompt& prompt, COvnTrace* pTrace = nullptr);
// As the tool runs it: its own path, the installed table and the real
// password dialog.
int CheckUserRole(const char* pszGeneralSection);
