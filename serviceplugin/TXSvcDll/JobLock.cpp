#include "JobLock.h"
#include "SvcLog.h"

CJobLock::CJobLock() : m_hChanged(CreateEventW(NULL, FALSE, FALSE, NULL))
{
    InitializeCriticalSection(&m_cs);
}

CJobLock::~CJobLock()
{
    for (const Watch& w : m_watches)
        CloseHandle(w.process);
    DeleteCriticalSection(&m_cs);
}

size_t CJobLock::LiveWatches() const
{
    size_t n = 0;
    for (const Watch& w : m_watches)
        n += !w.dropped;
    return n;
}

void CJobLock::Lock(HANDLE pipe)
{
    ULONG pid = 0;
    HANDLE process = NULL;
    if (!GetNamedPipeClientProcessId(pipe, &pid))
        LogPrintf(L"GetNamedPipeClientProcessId failed %lu: the lock stays until it is unlocked", GetLastError());
    else if (!(process = OpenProcess(SYNCHRONIZE, FALSE, pid)))
        LogPrintf(L"OpenProcess(%lu) failed %lu: the lock stays until it is unlocked", pid, GetLastError());
    bool watched = false;
    EnterCriticalSection(&m_cs);
    InterlockedExchange(&m_nSet, 1);
    if (process && m_hChanged.IsValid()) {
        // A handle we hold keeps its process's id from being reused: a live
        // watch with the same id is the same process, locking again.
        for (const Watch& w : m_watches)
            watched = watched || (!w.dropped && w.pid == pid);
        if (watched) {
            CloseHandle(process);
            process = NULL;
        } else if (m_watches.size() < kMaxWatched) {
            m_watches.push_back({pid, process, false});
            watched = true;
        }
    }
    if (!watched) {
        m_bUnwatched = true;
        if (process)
            LogPrintf(L"process %lu not watched: the lock stays until it is unlocked", pid);
    }
    LeaveCriticalSection(&m_cs);
    if (process && !watched)
        CloseHandle(process);
    else if (process)
        SetEvent(m_hChanged);
}

void CJobLock::Unlock()
{
    EnterCriticalSection(&m_cs);
    for (Watch& w : m_watches)
        w.dropped = true;
    m_bUnwatched = false;
    InterlockedExchange(&m_nSet, 0);
    LeaveCriticalSection(&m_cs);
    // The watcher lets go of the processes.
    SetEvent(m_hChanged);
}

DWORD CJobLock::WatchHandles(HANDLE* handles, DWORD max)
{
    DWORD n = 0;
    EnterCriticalSection(&m_cs);
    for (auto it = m_watches.begin(); it != m_watches.end();) {
        if (it->dropped) {
            CloseHandle(it->process);
            it = m_watches.erase(it);
        } else {
            ++it;
        }
    }
    if (m_hChanged.IsValid() && n < max)
        handles[n++] = m_hChanged;
    for (const Watch& w : m_watches) {
        if (n < max)
            handles[n++] = w.process;
    }
    LeaveCriticalSection(&m_cs);
    return n;
}

void CJobLock::OnSignalled(HANDLE handle)
{
    if (handle == m_hChanged.Get())
        return;
    EnterCriticalSection(&m_cs);
    for (auto it = m_watches.begin(); it != m_watches.end(); ++it) {
        if (it->process != handle)
            continue;
        const bool live = !it->dropped;
        const DWORD pid = it->pid;
        CloseHandle(it->process);
        m_watches.erase(it);
        if (!live)
            break;
        const bool last = m_nSet && !m_bUnwatched && LiveWatches() == 0;
        if (last)
            InterlockedExchange(&m_nSet, 0);
        LogPrintf(L"locking process %lu ended", pid);
        if (last)
            LogPrintf(L"DisableSVC cleared: every process that locked has ended");
        break;
    }
    LeaveCriticalSection(&m_cs);
}
