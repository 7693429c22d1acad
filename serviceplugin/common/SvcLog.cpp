/*
 * Decides per process whether logging is on, picks the log folder and name for each build, and
 * writes each stamped line through the checked log-file append. LogPrintf formats into a growing
 * buffer, and WriteLogLine adds the time and thread stamp and serializes writers. Nothing reaches
 * the file while the switch is off or the folder is empty.
 */
#include "SvcLog.h"
#include "LogFile.h"
#include "RegKeyHandle.h"

#include <stdarg.h>
#include <stdio.h>

#include <vector>

namespace {

volatile LONG g_bLogOn = 0;
// One writer at a time in the process: the file is shared for reading only.
SRWLOCK g_logLock = SRWLOCK_INIT;

#ifdef SVC_ZDK
const TCHAR kLogSwitchKey[] = _T("Software\\Tarvo Electronics Inc.\\TX-K480");
const TCHAR kLogSwitchValue[] = _T("writelog");
const wchar_t kLogName[] = L"TX-K480Svc.log";
INIT_ONCE g_pathOnce = INIT_ONCE_STATIC_INIT;
std::wstring g_tempFolder;

// Runs once through InitOnceExecuteOnce. An unusable temporary path leaves g_tempFolder empty,
// which stops every write.
BOOL CALLBACK FixLogPath(PINIT_ONCE, PVOID, PVOID*)
{
    wchar_t temp[MAX_PATH + 1];
    // The answer excludes the terminator. Above MAX_PATH it is the size needed, and the folder is
    // dropped.
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    std::wstring folder = n && n <= MAX_PATH ? std::wstring(temp, n) : std::wstring();
    // The file's path is cut to MAX_PATH characters like the name it was built in.
    if (folder.size() + (sizeof kLogName / sizeof kLogName[0]) > MAX_PATH)
        folder.clear();
    while (folder.size() > 3 && folder.back() == L'\\')
        folder.pop_back();
    g_tempFolder = folder;
    return TRUE;
}

std::wstring LogFolder()
{
    InitOnceExecuteOnce(&g_pathOnce, FixLogPath, NULL, NULL);
    return g_tempFolder;
}

std::wstring LogName()
{
    return kLogName;
}
#else
const TCHAR kLogSwitchKey[] = _T("Software\\Tarvo Electronics Inc.\\TXSvc");
const TCHAR kLogSwitchValue[] = _T("WriteLog");
volatile LONG g_bServiceSide = 0;

std::wstring LogFolder()
{
    return L"C:\\tx_svc";
}

std::wstring LogName()
{
    return g_bServiceSide ? L"tx_svc.log" : L"tx_svc2.log";
}
#endif

int VFormat(TCHAR* buf, size_t cch, const TCHAR* format, va_list args)
{
    return _vsntprintf(buf, cch, format, args);
}

}  // namespace

void ReadLogSwitch()
{
    CRegKeyHandle hKey;
    if (hKey.Open(HKEY_LOCAL_MACHINE, kLogSwitchKey, KEY_READ) != ERROR_SUCCESS)
        return;
    DWORD type = 0, data = 0, cb = sizeof data;
    // Only a four-byte REG_DWORD other than 0 turns logging on, and the flag is never cleared.
    if (RegQueryValueEx(hKey, kLogSwitchValue, NULL, &type, reinterpret_cast<BYTE*>(&data), &cb) == ERROR_SUCCESS &&
        type == REG_DWORD && cb == sizeof data && data != 0)
        InterlockedExchange(&g_bLogOn, 1);
}

bool IsLogOn()
{
    return g_bLogOn != 0;
}

void MarkServiceSide()
{
#ifndef SVC_ZDK
    InterlockedExchange(&g_bServiceSide, 1);
#endif
}

void LogProcessAttach()
{
#ifdef SVC_ZDK
    LogFolder();
#endif
}

tstring GetLogPath()
{
    const std::wstring path = LogFolder() + L"\\" + LogName();
#ifdef UNICODE
    return path;
#else
    const int n = WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, NULL, 0, NULL, NULL);
    // n includes the terminator because -1 was passed as the length. A failed conversion gives an
    // empty path.
    std::vector<char> out(n > 0 ? (size_t)n : 1, 0);
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, out.data(), n, NULL, NULL);
    return out.data();
#endif
}

tstring FormatLogStamp(const SYSTEMTIME& st, DWORD threadId)
{
    TCHAR buf[96];
    // Each stamp starts with CRLF, so a line is ended by the next line's stamp.
    FormatBounded(buf, 96, _T("\r\n%4d/%2d/%2d %2d:%02d:%02d.%03d   Thread ID(%8X) : "), st.wYear, st.wMonth, st.wDay,
                  st.wHour, st.wMinute, st.wSecond, st.wMilliseconds, (unsigned)threadId);
    return buf;
}

void WriteLogLine(const TCHAR* text)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    const tstring line = FormatLogStamp(now, GetCurrentThreadId()) + (text ? text : _T(""));
    const std::wstring folder = LogFolder();
    if (folder.empty())
        return;
    // The file shares reads only, so two writers in this process at once would make one open fail.
    AcquireSRWLockExclusive(&g_logLock);
    AppendToSafeLog(folder.c_str(), LogName().c_str(), line.data(), line.size() * sizeof(TCHAR));
    ReleaseSRWLockExclusive(&g_logLock);
}

void LogPrintf(const TCHAR* format, ...)
{
    if (!IsLogOn() || !format)
        return;
    const DWORD savedError = GetLastError();
    // Grows by 1024 characters while the text does not fit; a text beyond
    // 1 MiB characters is cut there.
    const size_t kStep = 1024, kMost = 1024 * 1024;
    std::vector<TCHAR> buf;
    for (size_t cch = kStep; cch <= kMost; cch += kStep) {
        buf.assign(cch, 0);
        va_list args;
        va_start(args, format);
        // _vsntprintf answers a negative count when the text does not fit; a 1500-character text
        // fails at 1024 and fits at 2048. va_start is repeated because each attempt consumes the
        // list.
        const int n = VFormat(buf.data(), cch - 1, format, args);
        va_end(args);
        if (n >= 0)
            break;
    }
    // Terminates the text even when the 1 MiB attempt was cut or filled the buffer exactly.
    buf.back() = 0;
    WriteLogLine(buf.data());
    SetLastError(savedError);
}
