/*
 * Keeps the service's lock flag and watches the processes that set it, so that the flag clears
 * itself once every watched locker has ended. OpenJobClient opens a connection's client as it
 * connects. Lock duplicates that handle into a group whose own thread waits on it, and Unlock
 * empties every group at once. One critical section guards all the lists, and each group's thread
 * is woken through its change event to rebuild its wait list.
 */
#include "JobLock.h"
#include "ModuleThread.h"
#include "SvcLog.h"

#include <new>

void OpenJobClient(HANDLE pipe, JobClient* client)
{
    // When the id cannot be had, the client stays unknown, and Lock then holds its lock until an
    // unlock.
    ULONG pid = 0;
    if (!GetNamedPipeClientProcessId(pipe, &pid)) {
        LogPrintf(L"GetNamedPipeClientProcessId failed %lu", GetLastError());
        return;
    }
    client->pid = pid;
    client->process.Reset(OpenProcess(SYNCHRONIZE, FALSE, pid));
    if (client->process.IsValid())
        return;
    const DWORD error = GetLastError();
    // No process has that id any more: the client has come and gone.
    client->ended = error == ERROR_INVALID_PARAMETER;
    if (client->ended)
        LogPrintf(L"process %lu ended as it connected", pid);
    else
        LogPrintf(L"OpenProcess(%lu) failed %lu", pid, error);
}

// Manual-reset, so that one set wakes every watcher and stays set.
CJobLock::CJobLock() : m_hStop(CreateEventW(NULL, TRUE, FALSE, NULL))
{
    InitializeCriticalSection(&m_cs);
}

CJobLock::~CJobLock()
{
    Stop();
    DeleteCriticalSection(&m_cs);
}

HRESULT CJobLock::Start()
{
    EnterCriticalSection(&m_cs);
    // A group already present means the watchers are running. Otherwise one is created, and a
    // failure is reported from the last error, or as E_FAIL when that is 0.
    const bool started = !m_groups.empty() || GroupWithRoom();
    const DWORD error = GetLastError();
    LeaveCriticalSection(&m_cs);
    if (started)
        return S_OK;
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

void CJobLock::Stop(bool unloading)
{
    // A second Stop, including the destructor's, does nothing.
    if (m_bStopped)
        return;
    m_bStopped = true;
    SetEvent(m_hStop);
    std::vector<HANDLE> threads;
    EnterCriticalSection(&m_cs);
    for (const auto& group : m_groups)
        threads.push_back(group->thread);
    LeaveCriticalSection(&m_cs);
    // The watchers take m_cs to see their processes: waited for without it.
    if (!unloading) {
        for (HANDLE thread : threads)
            WaitForSingleObject(thread, INFINITE);
    }
    for (const auto& group : m_groups) {
        for (const Watch& w : group->live)
            CloseHandle(w.process);
        for (HANDLE h : group->retired)
            CloseHandle(h);
    }
    m_groups.clear();
}

size_t CJobLock::WatchedLocked() const
{
    size_t n = 0;
    for (const auto& group : m_groups)
        n += group->live.size();
    return n;
}

size_t CJobLock::Watched() const
{
    EnterCriticalSection(&m_cs);
    const size_t n = WatchedLocked();
    LeaveCriticalSection(&m_cs);
    return n;
}

size_t CJobLock::Watchers() const
{
    EnterCriticalSection(&m_cs);
    const size_t n = m_groups.size();
    LeaveCriticalSection(&m_cs);
    return n;
}

CJobLock::Group* CJobLock::GroupWithRoom()
{
    for (const auto& group : m_groups) {
        // kGroupSize is 62: with the stop and change events, a watcher waits on at most 64
        // handles.
        if (group->live.size() < kGroupSize)
            return group.get();
    }
    if (m_bStopped || !m_hStop.IsValid())
        return NULL;
    // The group joins m_groups only once its event and thread exist; on any failure the unique_ptr
    // frees it. The thread gets the group's address, which the move into the vector leaves
    // unchanged.
    std::unique_ptr<Group> group(new (std::nothrow) Group{this, CHandle(), CHandle(), {}, {}});
    if (!group)
        return NULL;
    group->changed.Reset(CreateEventW(NULL, FALSE, FALSE, NULL));
    if (!group->changed.IsValid())
        return NULL;
    group->thread.Reset(StartModuleThread(WatchThread, group.get()));
    if (!group->thread.IsValid())
        return NULL;
    m_groups.push_back(std::move(group));
    return m_groups.back().get();
}

void CJobLock::Lock(const JobClient& client)
{
    EnterCriticalSection(&m_cs);
    if (client.ended) {
        // Its lock ended with it: it holds nothing.
        LogPrintf(L"process %lu has ended: its lock holds nothing", client.pid);
        LeaveCriticalSection(&m_cs);
        return;
    }
    InterlockedExchange(&m_nSet, 1);
    bool watched = false;
    if (client.process.IsValid()) {
        // The connection holds its client's process open, so its id is
        // nobody else's: a live watch with that id is the same process,
        // locking again.
        for (const auto& group : m_groups) {
            for (const Watch& w : group->live)
                watched = watched || w.pid == client.pid;
        }
        HANDLE process = NULL;
        Group* group = NULL;
        // A separate handle is made for the watch so that it outlives the connection's own; it is
        // closed again when no group has room.
        if (!watched && DuplicateHandle(GetCurrentProcess(), client.process, GetCurrentProcess(), &process,
                                        SYNCHRONIZE, FALSE, 0) &&
            (group = GroupWithRoom()) != NULL) {
            group->live.push_back({client.pid, process});
            // Wakes the group's thread so that its wait includes the new handle.
            SetEvent(group->changed);
            watched = true;
        } else if (!watched && process) {
            CloseHandle(process);
        }
    }
    if (!watched) {
        // Such a lock keeps OnEnded from clearing the flag.
        m_bUnwatched = true;
        LogPrintf(L"process %lu not watched: the lock stays until it is unlocked", client.pid);
    }
    LeaveCriticalSection(&m_cs);
}

void CJobLock::Unlock()
{
    EnterCriticalSection(&m_cs);
    for (const auto& group : m_groups) {
        for (const Watch& w : group->live)
            group->retired.push_back(w.process);
        group->live.clear();
        SetEvent(group->changed);
    }
    m_bUnwatched = false;
    InterlockedExchange(&m_nSet, 0);
    LeaveCriticalSection(&m_cs);
}

DWORD WINAPI CJobLock::WatchThread(LPVOID param)
{
    Group* group = static_cast<Group*>(param);
    group->owner->WatchGroup(*group);
    return 0;
}

void CJobLock::WatchGroup(Group& group)
{
    for (;;) {
        HANDLE waits[MAXIMUM_WAIT_OBJECTS];
        DWORD n = 0;
        // Index 0 is the stop event, 1 the change event, and each live process follows from 2,
        // matching the checks below.
        waits[n++] = m_hStop;
        waits[n++] = group.changed;
        EnterCriticalSection(&m_cs);
        // Retired handles are closed here, between waits, when this thread is not waiting on them.
        for (HANDLE h : group.retired)
            CloseHandle(h);
        group.retired.clear();
        for (const Watch& w : group.live)
            waits[n++] = w.process;
        LeaveCriticalSection(&m_cs);
        const DWORD waited = WaitForMultipleObjects(n, waits, FALSE, INFINITE);
        if (waited == WAIT_OBJECT_0 + 1)
            continue;
        if (waited > WAIT_OBJECT_0 + 1 && waited < WAIT_OBJECT_0 + n) {
            OnEnded(group, waits[waited - WAIT_OBJECT_0]);
            continue;
        }
        if (waited != WAIT_OBJECT_0)
            LogPrintf(L"locking processes no longer watched: wait failed %lu", GetLastError());
        return;
    }
}

void CJobLock::OnEnded(Group& group, HANDLE process)
{
    EnterCriticalSection(&m_cs);
    for (auto it = group.live.begin(); it != group.live.end(); ++it) {
        if (it->process != process)
            continue;
        const DWORD pid = it->pid;
        CloseHandle(it->process);
        group.live.erase(it);
        LogPrintf(L"locking process %lu ended", pid);
        // Example: A and B lock and are both watched. When A ends, one watch is left; when B ends,
        // none is left and the flag clears, unless an unwatched lock came in meanwhile.
        if (m_nSet && !m_bUnwatched && WatchedLocked() == 0) {
            InterlockedExchange(&m_nSet, 0);
            LogPrintf(L"DisableSVC cleared: every process that locked has ended");
        }
        break;
    }
    // Otherwise an unlock let it go: it is closed with the others retired.
    LeaveCriticalSection(&m_cs);
}
