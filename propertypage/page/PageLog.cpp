/*
 * Writes diagnostic lines to the debugger and, while the log is on, also appends them with a time
 * stamp to a per-process file in the temporary folder. InitLog turns the log on once, according to
 * the registry switch, and creates the lock that serializes appends across threads; EndLog turns
 * the log off and deletes that lock.
 */
#include "PageLog.h"
#include "HandleOwner.h"
#include "RegKeyHandle.h"

#include <stdarg.h>
#include <string>

const WCHAR PageLogBaseName[] = L"TXCPL.log";

namespace {

const WCHAR LogSwitchKey[] = L"SOFTWARE\\Tarvo Electronics Inc.\\TXCpl";
const WCHAR LogSwitchValue[] = L"writelog";

bool g_bLogOn = false;
CRITICAL_SECTION g_csLog;

HANDLE OpenLogFile(const WCHAR* pszPath)
{
    return CreateFileW(pszPath, GENERIC_WRITE, 0, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
}

}  // namespace

BOOL IsLogEnabled()
{
    CRegKeyHandle hKey;
    if (hKey.Open(HKEY_LOCAL_MACHINE, LogSwitchKey, KEY_READ) != ERROR_SUCCESS)
        return FALSE;
    DWORD dwType = 0, dwValue = 0, cb = sizeof dwValue;
    LONG rc = RegQueryValueExW(hKey, LogSwitchValue, NULL, &dwType, reinterpret_cast<BYTE*>(&dwValue), &cb);
    // Only a REG_DWORD of exactly four bytes that is not 0 turns the log on; a missing key or
    // value leaves it off.
    return rc == ERROR_SUCCESS && dwType == REG_DWORD && cb == sizeof dwValue && dwValue != 0;
}

void InitLog()
{
    if (g_bLogOn || !IsLogEnabled())
        return;
    InitializeCriticalSection(&g_csLog);
    g_bLogOn = true;
}

void EndLog()
{
    if (!g_bLogOn)
        return;
    g_bLogOn = false;
    DeleteCriticalSection(&g_csLog);
}

BOOL IsLogOn()
{
    return g_bLogOn;
}

void LogPrintf(const WCHAR* pszFormat, ...)
{
    if (!g_bLogOn)
        return;
    WCHAR text[PageLogMessageChars] = {};
    va_list args;
    va_start(args, pszFormat);
    wvsprintfW(text, pszFormat, args);
    va_end(args);
    // The last slot is forced to a terminator, whatever the format produced.
    text[PageLogMessageChars - 1] = 0;
    LogOutput(text);
}

void LogOutput(const WCHAR* pszText)
{
    // The debugger gets every line; the file gets them only while the log is on.
    OutputDebugStringW(pszText);
    if (!g_bLogOn)
        return;
    EnterCriticalSection(&g_csLog);
    AppendLogLine(pszText, PageLogBaseName);
    LeaveCriticalSection(&g_csLog);
}

BOOL BuildLogPath(const WCHAR* pszBaseName, DWORD dwProcessId, WCHAR* pszPath, DWORD cchPath)
{
    int cchBase = lstrlenW(pszBaseName);
    if (cchPath < MAX_PATH || cchBase >= MAX_PATH - 1)
        return FALSE;
    // Room left for the temporary folder after the name. For example, with the 9-character
    // TXCPL.log base, this is 250, so a folder path of 250 or more characters is refused.
    DWORD cchTemp = (DWORD)(MAX_PATH - 1 - cchBase);
    DWORD n = GetTempPathW(cchTemp, pszPath);
    if (n == 0 || n >= cchTemp)
        return FALSE;
    WCHAR name[MAX_PATH];
    // Process id 420 gives 1a4.420.TXCPL.log.
    wsprintfW(name, L"%x.%d.%s", dwProcessId, (int)dwProcessId, pszBaseName);
    if (n + (DWORD)lstrlenW(name) + 1 > cchPath)
        return FALSE;
    lstrcatW(pszPath, name);
    return TRUE;
}

void FormatLogStamp(const SYSTEMTIME& st, DWORD dwThreadId, WCHAR* pszOut, int cchOut)
{
    WCHAR stamp[128];
    wsprintfW(stamp, L"%d/%d/%d %d:%d:%d;%d [0x%x, %d]", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
              st.wSecond, st.wMilliseconds, dwThreadId, (int)dwThreadId);
    lstrcpynW(pszOut, stamp, cchOut);
}

void AppendLogLine(const WCHAR* pszText, const WCHAR* pszBaseName)
{
    WCHAR path[MAX_PATH + 8];
    if (!BuildLogPath(pszBaseName, GetCurrentProcessId(), path, MAX_PATH))
        return;
    // The file is opened without sharing and created if absent; while another handle holds it, the
    // open fails and the line is lost.
    CHandle h(OpenLogFile(path));
    if (!h.IsValid())
        return;
    LARGE_INTEGER size;
    // Past the rotate size, the file becomes <path>.old, replacing any older one; if the move
    // fails, the line is dropped.
    if (GetFileSizeEx(h, &size) && size.QuadPart > (LONGLONG)PageLogRotateSize) {
        h.Close();
        WCHAR old[MAX_PATH + 8];
        lstrcpyW(old, path);
        lstrcatW(old, L".old");
        DeleteFileW(old);
        if (!MoveFileW(path, old))
            return;
        h.Reset(OpenLogFile(path));
        if (!h.IsValid())
            return;
    }
    SYSTEMTIME st;
    GetLocalTime(&st);
    WCHAR stamp[128];
    FormatLogStamp(st, GetCurrentThreadId(), stamp, 128);
    std::wstring line = stamp;
    // The text follows the stamp with no separator and is written as UTF-16 at the end of the
    // file.
    line += pszText ? pszText : L"";
    line += L"\r\n";
    SetFilePointer(h, 0, NULL, FILE_END);
    DWORD written = 0;
    WriteFile(h, line.data(), (DWORD)(line.size() * sizeof(WCHAR)), &written, NULL);
}
