#pragma once
// The property page's diagnostic log, off unless the administrator sets
// REG_DWORD "writelog" (not 0) under HKLM\SOFTWARE\Tarvo Electronics Inc.\TXCpl.
// Each process writes its own UTF-16LE file in the temporary folder and
// moves it to ".old" once it grows past 1024000 bytes. Every failure of the
// log is silent.
#include <windows.h>

extern const WCHAR PageLogBaseName[];    // "TXCPL.log"
const DWORD PageLogRotateSize = 1024000;
const int PageLogMessageChars = 1024;    // formatting buffer, terminator included

BOOL IsLogEnabled();
void InitLog();
// While the log is on only.
void LogPrintf(const WCHAR* pszFormat, ...);
void LogOutput(const WCHAR* pszText);
void AppendLogLine(const WCHAR* pszText, const WCHAR* pszBaseName);
void EndLog();
BOOL IsLogOn();

// "<temporary folder><pid hex>.<pid>.<base name>"; FALSE when it does not fit.
BOOL BuildLogPath(const WCHAR* pszBaseName, DWORD dwProcessId, WCHAR* pszPath, DWORD cchPath);
// "%d/%d/%d %d:%d:%d;%d [0x%x, %d]" of the local time and the thread id.
void FormatLogStamp(const SYSTEMTIME& st, DWORD dwThreadId, WCHAR* pszOut, int cchOut);
