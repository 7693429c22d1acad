/*
 * Formats debug-log entries, stamps them with local time and thread id, expands line feeds and
 * appends each entry to the file set by SetDebugLogFile. All state sits in one lazily built object
 * guarded by one critical section. DebugLog holds that lock from formatting to the write, so
 * entries from different threads never interleave and reach the file in call order. While
 * CDebugLogHold objects exist, writes go through a file kept open; otherwise each entry opens and
 * closes the file through AppendToFile.
 */
#include "DebugLog.h"
#include "AppendFile.h"
#include "CritSect.h"
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const size_t kEntryBuffer = 1024;
const int kRoleChecker = 4;

struct DebugLogState {
    CCritSect lock;
    CString path;
    // While any CDebugLogHold lives, entries go through this file.
    int holds = 0;
    CHeldAppendFile held;
};

// Constructed on first use: the application object's constructor may log
// before this file's globals would exist.
DebugLogState& State()
{
    static DebugLogState state;
    return state;
}

} // namespace

CString FormatDebugLogStamp(const SYSTEMTIME& st, DWORD dwThreadId)
{
    CString s;
    // Month, day and hour are padded with spaces, not zeros (month 3 gives " 3"), and the thread
    // id is eight uppercase hex digits.
    s.Format("%4d/%2d/%2d %2d:%02d:%02d.%03d   ID(%8X) : ", st.wYear, st.wMonth, st.wDay, st.wHour,
             st.wMinute, st.wSecond, st.wMilliseconds, (unsigned)dwThreadId);
    return s;
}

size_t ExpandLineFeeds(char* pszText, size_t cbBuffer)
{
    if (!pszText || cbBuffer == 0)
        return 0;
    size_t len = strnlen(pszText, cbBuffer - 1);
    std::string out;
    out.reserve(len + 16);
    for (size_t i = 0; i < len; ++i) {
        // Tests the original text, so an existing CR LF stays as it is: "a\nb" becomes "a\r\nb",
        // while "a\r\nb" is unchanged.
        if (pszText[i] == '\n' && (i == 0 || pszText[i - 1] != '\r'))
            out += '\r';
        out += pszText[i];
    }
    if (out.size() > cbBuffer - 1)
        out.resize(cbBuffer - 1);
    memcpy(pszText, out.data(), out.size());
    pszText[out.size()] = '\0';
    return out.size();
}

int DebugLog(const char* pszFormat, ...)
{
    DebugLogState& st = State();
    CCritSectLock lock(st.lock);
    char* buf = (char*)malloc(kEntryBuffer);
    if (!buf)
        return 0;
    buf[0] = '\0'; // a null format leaves it untouched
    va_list args;
    va_start(args, pszFormat);
    int n = pszFormat ? vsnprintf(buf, kEntryBuffer, pszFormat, args) : 0;
    va_end(args);
    if (n < 0)
        buf[0] = '\0';
    buf[kEntryBuffer - 1] = '\0';
    // The returned length is that of the text actually kept (at most 1023), not vsnprintf's count
    // of what would have fitted.
    int formatted = (int)strlen(buf);
    size_t len = ExpandLineFeeds(buf, kEntryBuffer);
    // With no file set, the entry is still formatted and its length returned, but nothing is
    // written.
    if (!st.path.IsEmpty()) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        std::string entry = FormatDebugLogStamp(now, GetCurrentThreadId()).str();
        entry.append(buf, len);
        if (st.holds > 0)
            st.held.Append(st.path, entry.data(), entry.size());
        else
            AppendToFile(st.path, entry.data(), entry.size());
    }
    free(buf);
    return formatted;
}

BOOL SetDebugLogFile(const char* pszPath)
{
    DebugLogState& st = State();
    CCritSectLock lock(st.lock);
    st.held.Close(); // a hold goes on with the new file
    st.path = pszPath;
    return DeleteFileA(st.path);
}

CDebugLogHold::CDebugLogHold()
{
    DebugLogState& st = State();
    CCritSectLock lock(st.lock);
    ++st.holds;
}

CDebugLogHold::~CDebugLogHold()
{
    DebugLogState& st = State();
    CCritSectLock lock(st.lock);
    if (--st.holds == 0)
        st.held.Close();
}

CString GetDebugLogFile()
{
    DebugLogState& st = State();
    CCritSectLock lock(st.lock);
    return st.path;
}

int SetupDebugLogForRole(int nRole, int nWriteLog)
{
    if (nRole == kRoleChecker)
        nWriteLog = 1;
    if (nWriteLog) {
        char temp[MAX_PATH + 1] = {};
        DWORD n = GetTempPathA(MAX_PATH, temp);
        // Zero means failure, and a value of MAX_PATH or more is the size the path would need, so
        // both cases leave the log off.
        if (n > 0 && n < MAX_PATH) {
            CString path(temp);
            path += "K480IITool.log";
            SetDebugLogFile(path);
        }
    }
    return nWriteLog;
}
