#pragma once
// The debug log: one printf-style function that every part of the tool and
// every thread calls. It writes nothing until SetDebugLogFile names a file.
// Each entry gets the stamp "yyyy/mm/dd hh:mm:ss.mmm   ID(thread) : ";
// no line end is added, and every LF not preceded by CR becomes CR LF.
#include "CString.h"
#include <windows.h>

// Entries are cut to 1023 characters, also after the line-end expansion.
// Returns the length of the formatted text (before the expansion).
int DebugLog(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

// Makes the path the log file and deletes any file of that name, so every
// run starts a new log; returns the deletion's result.
BOOL SetDebugLogFile(const char* pszPath);
CString GetDebugLogFile();

// For a loop that logs line after line: while one of these lives (on any
// thread) the log file stays open between entries instead of being opened
// and closed for each one. The entries, their bytes and their order are the
// same, and each is in the file once DebugLog returns; the file is shared
// for reading, writing and deleting meanwhile. The last hold to end closes
// it; SetDebugLogFile closes it too, and the next entry opens the new file.
class CDebugLogHold {
public:
    CDebugLogHold();
    ~CDebugLogHold();
    CDebugLogHold(const CDebugLogHold&) = delete;
    CDebugLogHold& operator=(const CDebugLogHold&) = delete;
};

// The start-up's switch: the stored "WRITELOG" value, forced to 1 for the
// checker role (role 4). When the result is non-zero the log is started on
// %TEMP%\K480IITool.log. Returns the (possibly forced) value.
int SetupDebugLogForRole(int nRole, int nWriteLog);

// Pieces of an entry, for whoever needs the same form.
CString FormatDebugLogStamp(const SYSTEMTIME& st, DWORD dwThreadId);
// Turns every LF not preceded by CR into CR LF inside a buffer of cbBuffer
// bytes holding a terminated text; the result is cut at cbBuffer - 1
// characters. Returns the new length.
size_t ExpandLineFeeds(char* pszText, size_t cbBuffer);
