#pragma once
// DisableSVC, the JobCore lock: the service's one flag. A lock message sets
// it, whatever connection carries it, and it outlives that connection; an
// unlock message from anyone clears it. Job programs open a connection per
// message, so the lock cannot end with a connection; it ends instead when
// every process that locked has ended without unlocking, so that a job
// program that dies in its job gives the buttons back. A lock whose process
// cannot be watched stays until it is unlocked.
//
// The processes are waited on by one thread of the server (the watcher);
// only that thread closes a process handle, so the handles it waits on stay
// open while it waits.
#include <windows.h>

#include <vector>

#include "HandleOwner.h"

class CJobLock {
public:
    // Processes watched at once: the watcher waits on them beside its
    // pipe's event, the stop event and the change event. A lock from one
    // more process is kept until it is unlocked.
    static constexpr DWORD kMaxWatched = MAXIMUM_WAIT_OBJECTS - 3;

    CJobLock();
    ~CJobLock();
    CJobLock(const CJobLock&) = delete;
    CJobLock& operator=(const CJobLock&) = delete;

    bool IsSet() const { return m_nSet != 0; }
    // A lock message from the client at the other end of `pipe`.
    void Lock(HANDLE pipe);
    // An unlock message: nobody's lock is left.
    void Unlock();

    // The watcher's side. Fills `handles` with what to wait on (the change
    // event first, then the locking processes); their count.
    DWORD WatchHandles(HANDLE* handles, DWORD max);
    // One of the handles of the last WatchHandles was signalled.
    void OnSignalled(HANDLE handle);

private:
    struct Watch {
        DWORD pid;
        HANDLE process;
        // Unlocked since: no longer counts, closed by the watcher.
        bool dropped;
    };
    // Under m_cs.
    size_t LiveWatches() const;

    CRITICAL_SECTION m_cs;
    std::vector<Watch> m_watches;
    // A lock whose process is not watched is held.
    bool m_bUnwatched = false;
    // Written under m_cs, read by the service's poll without it.
    volatile LONG m_nSet = 0;
    // Tells the watcher that the set of processes changed.
    CHandle m_hChanged;
};
