/*
 * Runs one kept worker thread together with two events: a manual-reset stop event and an
 * auto-reset wake event, which the worker's Wait watches together. Start makes both events and a
 * suspended thread before storing any of them, so a failed start leaves the object empty. Stop
 * sets the stop event and joins the thread, and frees the thread and the events only after that.
 */
#include "Worker.h"

BOOL CWorker::Start(AFX_THREADPROC pfnProc, LPVOID pParam, int nPriority)
{
    if (m_pThread || !pfnProc)
        return FALSE;
    CHandle hStop(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    CHandle hWake(::CreateEventA(nullptr, FALSE, FALSE, nullptr));
    if (!hStop || !hWake)
        return FALSE;
    CWinThread* pThread = AfxBeginThread(pfnProc, pParam, nPriority, 0, CREATE_SUSPENDED);
    if (!pThread)
        return FALSE;
    // Cleared before the resume, because the unique_ptr owns the object and the thread must not
    // delete it.
    pThread->m_bAutoDelete = FALSE;
    // The events are in place before the worker can look at them.
    m_hStop = std::move(hStop);
    m_hWake = std::move(hWake);
    m_pThread.reset(pThread);
    pThread->ResumeThread();
    return TRUE;
}

void CWorker::RequestStop()
{
    if (m_hStop)
        ::SetEvent(m_hStop);
}

BOOL CWorker::Stop(DWORD dwMilliseconds)
{
    if (!m_pThread)
        return TRUE;
    RequestStop();
    if (!m_pThread->Join(dwMilliseconds))
        return FALSE;
    m_pThread.reset();
    m_hWake.Close();
    m_hStop.Close();
    return TRUE;
}

void CWorker::Wake()
{
    if (m_hWake)
        ::SetEvent(m_hWake);
}

CWorker::WaitResult CWorker::Wait(DWORD dwMilliseconds) const
{
    // The stop event is listed first, since the lowest signalled index is reported, so a stop wins
    // over a Wake that came with it.
    const HANDLE handles[2] = {m_hStop, m_hWake};
    switch (::WaitForMultipleObjects(2, handles, FALSE, dwMilliseconds)) {
    case WAIT_OBJECT_0 + 1:
        return Woken;
    case WAIT_TIMEOUT:
        return TimedOut;
    default:
        return StopRequested;  // WAIT_OBJECT_0, or the events are gone
    }
}
