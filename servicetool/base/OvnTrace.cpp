/*
 * Implements the process-wide trace log. The constructor records the local time and the
 * performance-counter origin, OpenInTemp sets the file path and enables writing, and Print formats
 * a message, prefixes the stamp and appends it under a critical section. OpenTraceForRole ties
 * opening to one start-up role.
 */
#include "OvnTrace.h"
#include "AppendFile.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
const size_t kEntryBuffer = 1024;
const int kRoleFactory = 5;
}

COvnTrace::COvnTrace() : m_szPath{}, m_bEnabled(0), m_startCount(0), m_frequency(0)
{
    InitializeCriticalSection(&m_cs);
    GetLocalTime(&m_startTime);
    // A failed counter query leaves its value at 0; a zero frequency makes GetStampTime fall back
    // to the start time.
    LARGE_INTEGER v;
    if (QueryPerformanceCounter(&v))
        m_startCount = v.QuadPart;
    if (QueryPerformanceFrequency(&v))
        m_frequency = v.QuadPart;
}

COvnTrace::~COvnTrace()
{
    DeleteCriticalSection(&m_cs);
}

COvnTrace* COvnTrace::GetInstance()
{
    // Deliberately never deleted: workers may still trace while the
    // process ends.
    static COvnTrace* s_pTrace = new COvnTrace;
    return s_pTrace;
}

BOOL COvnTrace::OpenInTemp(const char* pszFileName, int nSize)
{
    char temp[MAX_PATH + 1] = {};
    DWORD n = GetTempPathA(MAX_PATH, temp);
    // A result of MAX_PATH or more is the length the folder would need, not a copied path.
    if (n == 0 || n >= MAX_PATH)
        return FALSE;
    size_t need = strlen(temp) + strlen(pszFileName ? pszFileName : "");
    // need must stay below the buffer size to leave room for the terminator.
    if (need >= sizeof(m_szPath))
        return FALSE;
    snprintf(m_szPath, sizeof(m_szPath), "%s%s", temp, pszFileName ? pszFileName : "");
    m_bEnabled = 1;
    return TRUE;
}

SYSTEMTIME COvnTrace::GetStampTime() const
{
    if (m_frequency == 0)
        return m_startTime;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Ticks to milliseconds: 30,000,000 ticks at 10,000,000 per second give 3000 ms.
    LONGLONG ms = (now.QuadPart - m_startCount) * 1000 / m_frequency;
    return AdvanceSystemTime(m_startTime, ms);
}

BOOL COvnTrace::Print(const char* pszFormat, ...)
{
    if (!m_bEnabled)
        return TRUE;
    char buf[kEntryBuffer] = "";
    va_list args;
    va_start(args, pszFormat);
    int n = pszFormat ? vsnprintf(buf, sizeof(buf), pszFormat, args) : 0;
    va_end(args);
    // A negative vsnprintf result leaves the line with an empty text.
    if (n < 0)
        buf[0] = '\0';
    buf[sizeof(buf) - 1] = '\0';

    // The lock spans both stamping and appending, so lines from different threads reach the file
    // in stamp order.
    EnterCriticalSection(&m_cs);
    std::string line = FormatTraceStamp(GetStampTime(), GetCurrentThreadId()).str();
    line += buf;
    line += "\r\n";
    BOOL ok = AppendToFile(m_szPath, line.data(), line.size());
    LeaveCriticalSection(&m_cs);
    return ok;
}

CString FormatTraceStamp(const SYSTEMTIME& st, DWORD dwThreadId)
{
    CString s;
    s.Format("%04d/%02d/%02d %02d:%02d:%02d.%03d  [%08x]  ", st.wYear, st.wMonth, st.wDay, st.wHour,
             st.wMinute, st.wSecond, st.wMilliseconds, (unsigned)dwThreadId);
    return s;
}

SYSTEMTIME AdvanceSystemTime(const SYSTEMTIME& st, LONGLONG nMilliseconds)
{
    FILETIME ft;
    // Either failed conversion returns st unchanged.
    if (!SystemTimeToFileTime(&st, &ft))
        return st;
    ULARGE_INTEGER v;
    v.LowPart = ft.dwLowDateTime;
    v.HighPart = ft.dwHighDateTime;
    // FILETIME counts 100-ns units, hence 10,000 per millisecond. A negative count wraps in
    // unsigned arithmetic and so moves the time back.
    v.QuadPart += (ULONGLONG)(nMilliseconds * 10000);
    ft.dwLowDateTime = v.LowPart;
    ft.dwHighDateTime = v.HighPart;
    SYSTEMTIME out;
    if (!FileTimeToSystemTime(&ft, &out))
        return st;
    return out;
}

BOOL OpenTraceForRole(int nRole, COvnTrace* pTrace)
{
    if (nRole != kRoleFactory)
        return FALSE;
    if (!pTrace)
        pTrace = COvnTrace::GetInstance();
    if (!pTrace->OpenInTemp("ParvaneTool.log", 0))
        return FALSE;
    pTrace->Print("----ParvaneTool start----");
    return TRUE;
}
