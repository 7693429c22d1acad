#pragma once
// The plug-ins' log. TXSvc writes UTF-16 lines to "C:\tx_svc\tx_svc.log" in
// the event service's process and to "C:\tx_svc\tx_svc2.log" elsewhere;
// ZDKSVC writes ANSI lines to "TX-K480Svc.log" in the temporary folder.
// Nothing is written while the log switch is off, and no line goes where
// someone else could have redirected it (see LogFile.h).
#include "SvcText.h"

// TXSvc: "WriteLog" under "Software\Tarvo Electronics Inc.\TXSvc"; ZDKSVC:
// "writelog" under "...\TX-K480". A REG_DWORD other than 0 switches the
// log on; once on it stays on in the process.
void ReadLogSwitch();
bool IsLogOn();

// TXSvc: the event service's process writes tx_svc.log from now on.
void MarkServiceSide();

// ZDKSVC fixes its log path when the module is loaded.
void LogProcessAttach();

// The log file of this process.
tstring GetLogPath();

// printf-style (TCHAR "%s" is a text of the build); keeps the caller's
// last-error code.
void LogPrintf(const TCHAR* format, ...);
void WriteLogLine(const TCHAR* text);

// "\r\n%4d/%2d/%2d %2d:%02d:%02d.%03d   Thread ID(%8X) : "
tstring FormatLogStamp(const SYSTEMTIME& st, DWORD threadId);
