#pragma once
// Keeps a scanner's device lock on a thread of its own until Release (or
// the end of the object), so that the next command of any other thread
// waits there. A dialog whose worker would finish by itself stays open
// this way until its script has found it.
#include "HandleOwner.h"
#include "Scanner.h"

#include <windows.h>

class DeviceLockHold {
public:
    // Returns once the lock is held.
    explicit DeviceLockHold(CScanner& scanner)
        : m_scanner(scanner),
          m_hHeld(::CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          m_hRelease(::CreateEventA(nullptr, TRUE, FALSE, nullptr))
    {
        m_hThread.Reset(::CreateThread(nullptr, 0, Hold, this, 0, nullptr));
        if (m_hThread.IsValid())
            ::WaitForSingleObject(m_hHeld, INFINITE);
    }
    ~DeviceLockHold()
    {
        Release();
        if (m_hThread.IsValid())
            ::WaitForSingleObject(m_hThread, INFINITE);
    }
    DeviceLockHold(const DeviceLockHold&) = delete;
    DeviceLockHold& operator=(const DeviceLockHold&) = delete;

    bool Holds() const { return m_hThread.IsValid(); }
    // Any thread, any number of times.
    void Release() { ::SetEvent(m_hRelease); }

private:
    static DWORD WINAPI Hold(void* p)
    {
        DeviceLockHold& self = *static_cast<DeviceLockHold*>(p);
        CScannerLock lock(self.m_scanner);
        ::SetEvent(self.m_hHeld);
        ::WaitForSingleObject(self.m_hRelease, INFINITE);
        return 0;
    }

    CScanner& m_scanner;
    CHandle m_hHeld;
    CHandle m_hRelease;
    CHandle m_hThread;
};
