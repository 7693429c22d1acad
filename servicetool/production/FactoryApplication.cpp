/*
 * Turns a chosen program path into a stored selection and back into a runnable file. It starts
 * that file and blocks until it exits, and maps system error codes to text.
 */
#include "FactoryApplication.h"
#include "HandleOwner.h"
#include <algorithm>
#include <vector>

CString StripApplicationExtension(const CString& strPath)
{
    const int dot = strPath.ReverseFind('.');
    const int slash = std::max(strPath.ReverseFind('\\'), strPath.ReverseFind('/'));
    // A dot counts only after the last separator. "C:\a.b\app" stays whole, while "C:\a\app.exe"
    // becomes "C:\a\app".
    return dot > slash ? strPath.Left(dot) : strPath;
}

CString MakeApplicationFile(const CString& strSelected, const char* pszExt)
{
    // A null extension still appends the dot.
    return strSelected + "." + (pszExt ? pszExt : "");
}

CString MakeApplicationCommandLine(const CString& strFile)
{
    return "\"" + strFile + "\"";
}

BOOL RunApplicationAndWait(const CString& strFile, DWORD* pdwError)
{
    // CreateProcess may write into the command line.
    const CString commandLine = MakeApplicationCommandLine(strFile);
    // The copy takes the terminator as well, so the buffer is a complete C string.
    std::vector<char> line((LPCSTR)commandLine, (LPCSTR)commandLine + commandLine.GetLength() + 1);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_FORCEONFEEDBACK;
    PROCESS_INFORMATION pi{};
    // The program is named explicitly, so no search path is used. The quoted path becomes the new
    // process's first argument.
    if (!::CreateProcessA(strFile, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr, &si,
                          &pi)) {
        *pdwError = ::GetLastError();
        return FALSE;
    }
    // Both handles are owned here and closed on return. Only the process handle is waited on.
    const CHandle hThread(pi.hThread);
    const CHandle hProcess(pi.hProcess);
    ::WaitForSingleObject(hProcess, INFINITE);
    *pdwError = 0;
    return TRUE;
}

CString SystemErrorText(DWORD dwError)
{
    char* pText = nullptr;
    // The system allocates the text buffer, which is released with LocalFree below.
    const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, dwError, 0, (LPSTR)&pText, 0, nullptr);
    CString text;
    if (n && pText)
        text = pText;
    if (pText)
        ::LocalFree(pText);
    text.TrimRight("\r\n");
    // A code the system has no text for yields, for example, "Error 1234".
    if (text.IsEmpty())
        text.Format("Error %lu", (unsigned long)dwError);
    return text;
}
