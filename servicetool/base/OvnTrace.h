#pragma once
// The trace log: one process-wide object, disabled until OpenInTemp. Each
// line gets the stamp "yyyy/mm/dd hh:mm:ss.mmm  [thread]  " and CR LF. The
// stamp is the local time read at construction advanced by the
// performance counter, so it stays monotonic when the clock is changed.
#include "CString.h"
#include <windows.h>

class COvnTrace {
public:
    COvnTrace();
    virtual ~COvnTrace();
    COvnTrace(const COvnTrace&) = delete;
    COvnTrace& operator=(const COvnTrace&) = delete;

    // The process-wide trace, created on first use and never destroyed.
    static COvnTrace* GetInstance();

    // m_szPath := temporary folder + name; enables the trace. FALSE (and
    // still disabled) when the temporary folder cannot be obtained or the
    // path would not fit. nSize has no effect.
    BOOL OpenInTemp(const char* pszFileName, int nSize = 0);
    // One line when enabled (TRUE without writing when disabled); FALSE
    // when the file cannot be opened. Texts are cut to 1023 characters.
    BOOL Print(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));

    BOOL IsEnabled() const { return m_bEnabled != 0; }
    const char* GetPath() const { return m_szPath; }
    // Local time of a line written now.
    SYSTEMTIME GetStampTime() const;

    char m_szPath[MAX_PATH];
    int m_bEnabled;
    CRITICAL_SECTION m_cs;
    SYSTEMTIME m_startTime;
    LONGLONG m_startCount;
    LONGLONG m_frequency;
};

// The trace's line stamp for a time and a thread id.
CString FormatTraceStamp(const SYSTEMTIME& st, DWORD dwThreadId);
// st advanced by nMilliseconds, carried through the calendar.
SYSTEMTIME AdvanceSystemTime(const SYSTEMTIME& st, LONGLONG nMilliseconds);

// The start-up's switch: only the factory role (role 5) opens the trace, on
// %TEMP%\ParvaneTool.log, and writes "----ParvaneTool start----". pTrace
// defaults to the process-wide trace. TRUE when the trace was opened.
BOOL OpenTraceForRole(int nRole, COvnTrace* pTrace = nullptr);
