#pragma once
// Worker threads. A worker is a plain function; the thread object owns the
// thread handle and, with m_bAutoDelete (the default), deletes itself when
// the worker returns. A caller that keeps the object to wait on it or to
// read the exit code creates it suspended, clears m_bAutoDelete, resumes
// it, joins it and deletes it afterwards. The thread's entry code reads the
// object after the worker returns, so a kept object must outlive its thread:
// its destructor joins the thread first.
#include "HandleOwner.h"
#include <windows.h>

typedef UINT (*AFX_THREADPROC)(LPVOID);

// Exit code of a worker that an exception ended; the exception is caught at
// the thread's base and noted in the debugger output.
const UINT AFX_THREAD_EXCEPTION_EXIT = 0xFFFFFFFFu;

class CWinThread {
public:
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;
    virtual ~CWinThread();

    // Starts the thread (dwCreateFlags: 0 or CREATE_SUSPENDED).
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0,
                      LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);

    DWORD ResumeThread();
    BOOL SetThreadPriority(int nPriority);
    int GetThreadPriority() const;
    // STILL_ACTIVE while the worker runs.
    BOOL GetExitCodeThread(LPDWORD lpExitCode) const;
    // Waits until the thread has ended (entry code included); TRUE when it
    // has, or when there is no thread. For a kept object only: with
    // m_bAutoDelete the object may be gone before the wait returns.
    BOOL Join(DWORD dwMilliseconds = INFINITE) const;

    operator HANDLE() const { return m_hThread; }

    CHandle m_hThread;
    DWORD m_nThreadID;
    BOOL m_bAutoDelete;
    AFX_THREADPROC m_pfnThreadProc;
    LPVOID m_pThreadParams;

private:
    static unsigned __stdcall ThreadEntry(void* pThis);

    // Cleared while the thread was created suspended and never resumed: its
    // entry code has not run and never touches the object.
    volatile LONG m_bStarted = 0;
};

// Creates and starts a worker thread; NULL when the system refused it. With
// CREATE_SUSPENDED the thread waits for ResumeThread.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam,
                           int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);

// For tests of the paths a refused thread takes: the next nCount thread
// starts of the process fail as when the system refuses a thread.
void AfxFailNextThreadStarts(LONG nCount);
