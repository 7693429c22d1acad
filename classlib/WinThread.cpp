#include "WinThread.h"
#include "AfxException.h"
#include <process.h>
#include <cstdio>

namespace {
volatile LONG g_nRefusedStarts = 0;

bool TakeRefusedStart()
{
    for (;;) {
        const LONG n = g_nRefusedStarts;
        if (n <= 0)
            return false;
        if (InterlockedCompareExchange(&g_nRefusedStarts, n - 1, n) == n)
            return true;
    }
}
} // namespace

void AfxFailNextThreadStarts(LONG nCount)
{
    InterlockedExchange(&g_nRefusedStarts, nCount);
}

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_nThreadID(0), m_bAutoDelete(TRUE),
      m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam)
{
}

CWinThread::~CWinThread()
{
    if (!m_hThread)
        return;
    // A kept object deleted from another thread waits for the entry code to
    // be done with it; the auto-deleting thread deletes itself once done.
    if (m_bStarted && GetCurrentThreadId() != m_nThreadID)
        Join();
}

BOOL CWinThread::Join(DWORD dwMilliseconds) const
{
    if (!m_hThread)
        return TRUE;
    if (!m_bStarted || GetCurrentThreadId() == m_nThreadID)
        return FALSE; // a thread never ends while waiting for itself
    return WaitForSingleObject(m_hThread, dwMilliseconds) == WAIT_OBJECT_0;
}

unsigned __stdcall CWinThread::ThreadEntry(void* p)
{
    CWinThread* pThread = static_cast<CWinThread*>(p);
    UINT nResult = AFX_THREAD_EXCEPTION_EXIT;
    // An exception leaving a thread would end the whole process.
    try {
        nResult = pThread->m_pfnThreadProc(pThread->m_pThreadParams);
    } catch (CException* e) {
        OutputDebugStringA("Worker thread ended by an uncaught CException\n");
        e->Delete();
    } catch (...) {
        OutputDebugStringA("Worker thread ended by an uncaught exception\n");
    }
    if (pThread->m_bAutoDelete)
        delete pThread;
    return nResult;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize,
                              LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    if (m_hThread || !m_pfnThreadProc || TakeRefusedStart())
        return FALSE;
    unsigned nId = 0;
    uintptr_t h = _beginthreadex(lpSecurityAttrs, nStackSize, &CWinThread::ThreadEntry, this,
                                 dwCreateFlags & CREATE_SUSPENDED, &nId);
    if (!h)
        return FALSE;
    m_hThread.Reset(reinterpret_cast<HANDLE>(h));
    m_nThreadID = nId;
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        InterlockedExchange(&m_bStarted, 1);
    return TRUE;
}

DWORD CWinThread::ResumeThread()
{
    // Once the thread runs, an auto-deleting one may delete this object at
    // any moment: everything is written before it can run, nothing after.
    const bool bWasStarted = InterlockedExchange(&m_bStarted, 1) != 0;
    const DWORD dwPrevious = ::ResumeThread(m_hThread);
    if (!bWasStarted && (dwPrevious == (DWORD)-1 || dwPrevious > 1))
        InterlockedExchange(&m_bStarted, 0); // still held: the thread has not run
    return dwPrevious;
}

BOOL CWinThread::SetThreadPriority(int nPriority)
{
    return ::SetThreadPriority(m_hThread, nPriority);
}

int CWinThread::GetThreadPriority() const
{
    return ::GetThreadPriority(m_hThread);
}

BOOL CWinThread::GetExitCodeThread(LPDWORD lpExitCode) const
{
    return ::GetExitCodeThread(m_hThread, lpExitCode);
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority,
                           UINT nStackSize, DWORD dwCreateFlags,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    CWinThread* pThread = new CWinThread(pfnThreadProc, pParam);
    // Always start suspended so that the priority is set before the worker
    // runs and the object cannot delete itself before we are done with it.
    if (!pThread->CreateThread(CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        delete pThread;
        return NULL;
    }
    pThread->SetThreadPriority(nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        pThread->ResumeThread();
    return pThread;
}
