/*
 * Finds the user's role at start-up by matching candidate texts against an access-code table:
 * first the key file's first line, then the stored Key setting, then the password prompt as often
 * as needed. The one-argument overload supplies the program path, the table loaded from
 * HKEY_LOCAL_MACHINE and the real dialog.
 */
#include "UserCheck.h"
#include "OvnTrace.h"
#include "PasswordDialog.h"
#include "ProfileSettings.h"
#include "StdioFile.h"
#include "UserRole.h"
#include "VersionInfo.h"

#include <algorithm>
#include <cstring>
#include <vector>

CString GetKeyFilePath(const char* pszProgramPath)
{
    CString path(pszProgramPath ? pszProgramPath : "");
    // Upper-casing first lets ".exe" in any letter case match the replacement.
    path.MakeUpper();
    path.Replace(".EXE", ".KEY");
    return path;
}

CString ReadKeyFileLine(const char* pszPath, size_t nMaxChars)
{
    CString line;
    CStdioFile file;
    if (!pszPath || !*pszPath ||
        !file.Open(pszPath, CFile::modeRead | CFile::shareDenyNone | CFile::typeText))
        return line;
    // Room for one character more than a code and the line end: enough to
    // tell a code from a longer text without reading all of it.
    std::vector<char> buffer(nMaxChars + 3);
    try {
        if (file.ReadString(buffer.data(), (UINT)buffer.size())) {
            size_t n = strlen(buffer.data());
            // Drops one trailing line end before the length cap is applied.
            if (n > 0 && buffer[n - 1] == '\n')
                --n;
            // With nMaxChars 16, a 40-character line comes back as 17 characters, which is longer
            // than a 16-character code.
            line = CString(buffer.data(), (int)std::min(n, nMaxChars + 1));
        }
    } catch (CFileException* e) {
        e->Delete();
        line.Empty();
    }
    file.Abort();
    return line;
}

int CheckUserRole(const char* pszProgramPath, const char* pszGeneralSection, const CAccessCodeTable& codes,
                  const PasswordPrompt& prompt, COvnTrace* pTrace)
{
    // Attempts 0 and 1 each run once; from attempt 2 on, every pass prompts again, so the loop
    // ends only on a match or a prompt that does not return IDOK.
    for (int attempt = 0;; ++attempt) {
        CString text;
        if (attempt == 0) {
            text = ReadKeyFileLine(GetKeyFilePath(pszProgramPath));
        } else if (attempt == 1) {
            COvnArchiveString key;
            text = ReadProfileString(key, pszGeneralSection, "Key", "");
        } else if (!prompt || prompt(text) != IDOK) {
            return RoleNone;
        }
        const int role = codes.Match(text);
        if (role == RoleNone)
            continue;
        if (role == RoleFactory)
            OpenTraceForRole(role, pTrace);
        return role;
    }
}

int CheckUserRole(const char* pszGeneralSection)
{
    CAccessCodeTable codes;
    codes.Load(HKEY_LOCAL_MACHINE);
    return CheckUserRole(GetModuleFilePath(), pszGeneralSection, codes,
                         [](CString& text) { return RunPasswordDialog(text); });
}
