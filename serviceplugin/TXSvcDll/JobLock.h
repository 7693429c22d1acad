#pragma once
// DisableSVC, the JobCore lock: the service's one flag. A lock message sets
// it, whatever connection carries it, and it outlives that connection; an
// unlock message from anyone clears it. Job programs open a connection per
// message, so the lock cannot end with a connection; it ends instead when
// every process that locked has ended without unlocking, so that a job
// program that dies in its job gives the buttons back. A lock whose process
// cannot be watched stays until it is unlocked.
//
// Any number of locking processes are watched, in groups: each group is
// waited on by a watcher thread of its own, beside its change event and the
// stop event. Only a group's own thread closes the handles it waits on, so
// they stay open while it waits; an unlock takes the processes out of every
// count at once and leaves their handles to their group's thread.
#include <windows.h>

#include <memory>
#include <vector>

#include "HandleOwner.h"

// The process at the other end of a connection, taken as it connected.
struct JobClient {
    DWORD pid = 0;      // 0: not known
    CHandle process;    // opened for SYNCHRONIZE; none when it could not be
    bool ended = false; // it had ended already when it was to be opened
};

// Takes the client of a connection just made, before it has said anything.
// A job program that locks and ends at once is thus opened while it lives
// (its code cannot have been read yet), and the handle keeps its id from
// going to another program for as long as the connection lasts.
void OpenJobClient(HANDLE pipe, JobClient* client);

class CJobLock {
public:
    // Processes one watcher waits on.
    static constexpr DWORD kGroupSize = MAXIMUM_WAIT_OBJECTS - 2;

    CJobLock();
    ~CJobLock();
    CJobLock(const CJobLock&) = delete;
    CJobLock& operator=(const CJobLock&) = delete;

    // Starts the first watcher (more start as they are needed); a result
    // code.
    HRESULT Start();
    // Ends the watchers and waits for them; `unloading` as for
    // CJobPipeServer::Stop: none is waited for.
    void Stop(bool unloading = false);

    bool IsSet() const { return m_nSet != 0; }
    // A lock message from `client`.
    void Lock(const JobClient& client);
    // An unlock message: nobody's lock is left.
    void Unlock();

    // Locking processes watched, and watcher threads.
    size_t Watched() const;
    size_t Watchers() const;

private:
    struct Watch {
        DWORD pid;
        HANDLE process;
    };
    struct Group {
        CJobLock* owner;
        CHandle thread;
        // Tells the group's thread that its processes changed.
        CHandle changed;
        // Under m_cs: the processes that count, and those let go by an
        // unlock, which the group's thread closes.
        std::vector<Watch> live;
        std::vector<HANDLE> retired;
    };

    static DWORD WINAPI WatchThread(LPVOID group);
    void WatchGroup(Group& group);
    void OnEnded(Group& group, HANDLE process);
    // Under m_cs: a group with room, started when none has; NULL when none
    // could be started.
    Group* GroupWithRoom();
    size_t WatchedLocked() const;

    mutable CRITICAL_SECTION m_cs;
    std::vector<std::unique_ptr<Group>> m_groups;
    CHandle m_hStop;
    bool m_bStopped = false;
    // A lock whose process is not watched is held.
    bool m_bUnwatched = false;
    // Written under m_cs, read by the service's poll without it.
    volatile LONG m_nSet = 0;
};
