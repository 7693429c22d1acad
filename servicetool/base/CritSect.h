#pragma once
// Critical-section wrappers: the locks of the logs, the message queues, the
// scanner's device and the monitoring dialogs' sample buffers. Recursive: a
// thread holding one may take it again.
#include <windows.h>

class CCritSect {
public:
    CCritSect() { InitializeCriticalSection(&m_cs); }
    ~CCritSect() { DeleteCriticalSection(&m_cs); }
    CCritSect(const CCritSect&) = delete;
    CCritSect& operator=(const CCritSect&) = delete;

    void Lock() { EnterCriticalSection(&m_cs); }
    void Unlock() { LeaveCriticalSection(&m_cs); }
    CRITICAL_SECTION* Get() { return &m_cs; }
    operator CRITICAL_SECTION*() { return &m_cs; }

private:
    CRITICAL_SECTION m_cs;
};

// Holds a critical section for the lifetime of the object.
class CCritSectLock {
public:
    explicit CCritSectLock(CRITICAL_SECTION* pcs) : m_pcs(pcs) { EnterCriticalSection(m_pcs); }
    explicit CCritSectLock(CCritSect& cs) : CCritSectLock(cs.Get()) {}
    ~CCritSectLock() { LeaveCriticalSection(m_pcs); }
    CCritSectLock(const CCritSectLock&) = delete;
    CCritSectLock& operator=(const CCritSectLock&) = delete;

private:
    CRITICAL_SECTION* m_pcs;
};
