#include "CheckerIni.h"
#include <windows.h>

CString MakeToolIniPath(const CString& strModulePath)
{
    CString path(strModulePath);
    path.MakeUpper();
    // Only the file name's own extension: a folder such as "TOOLS.EXE.OLD"
    // is part of where the program lies and stays as it is.
    const int slash = path.ReverseFind('\\');
    const int nameStart = (slash > path.ReverseFind('/') ? slash : path.ReverseFind('/')) + 1;
    const int dot = path.ReverseFind('.');
    if (dot >= nameStart)
        path = path.Left(dot);
    return path + ".INI";
}

CString GetToolIniPath()
{
    char path[MAX_PATH + 1] = {};
    DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return CString();
    return MakeToolIniPath(path);
}

int ReadToolIniInt(const char* pszSection, const char* pszKey, int nDefault)
{
    return (int)::GetPrivateProfileIntA(pszSection, pszKey, nDefault, GetToolIniPath());
}

CString ReadToolIniString(const char* pszSection, const char* pszKey, const char* pszDefault)
{
    char buffer[1024] = {};
    ::GetPrivateProfileStringA(pszSection, pszKey, pszDefault, buffer, sizeof buffer, GetToolIniPath());
    return CString(buffer);
}
