#pragma once
// A worker thread that its owner starts, asks to stop and waits for: the
// thread object is kept (never auto-deleted), so the owner may wait on it
// at any time, and the owner's destructor cannot run while it works.
//
//   Start(Proc, this)      the thread runs Proc(this); FALSE, with nothing
//                          left behind, when it could not be started
//   Wake()                 ends one Wait of the worker early (a request)
//   Stop()                 asks it to stop, waits for its end, frees all
//
// The worker's own loop waits through Wait, so that a stop request ends a
// pause at once instead of after it.
#include "HandleOwner.h"
#include "WinThread.h"

#include <memory>

class CWorker {
public:
    enum WaitResult { StopRequested, Woken, TimedOut };

    CWorker() = default;
    ~CWorker() { Stop(); }
    CWorker(const CWorker&) = delete;
    CWorker& operator=(const CWorker&) = delete;

    // Starts pfnProc(pParam) on a new thread. FALSE when it runs already or
    // when an event or the thread could not be made.
    BOOL Start(AFX_THREADPROC pfnProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL);
    // Asks the worker to end and waits until it has; then the worker can be
    // started again. TRUE when no thread is left (none ran, or it ended).
    // On a time-out the thread keeps running and stays owned here.
    BOOL Stop(DWORD dwMilliseconds = INFINITE);
    void RequestStop();
    // Lets one Wait return Woken (a Wake before the Wait counts).
    void Wake();
    BOOL IsRunning() const { return m_pThread != nullptr; }
    // TRUE once the worker function has returned (or when none runs).
    BOOL HasEnded() const { return !m_pThread || m_pThread->Join(0); }

    // For the worker: waits for a stop request, a Wake or the time-out; a
    // stop request wins over a Wake that came with it.
    WaitResult Wait(DWORD dwMilliseconds = INFINITE) const;
    BOOL IsStopRequested() const { return m_hStop && ::WaitForSingleObject(m_hStop, 0) == WAIT_OBJECT_0; }

private:
    CHandle m_hStop;  // manual reset: stays set until the thread is gone
    CHandle m_hWake;  // auto reset
    std::unique_ptr<CWinThread> m_pThread;
};
