#pragma once
// Keeps a scanner's device lock on a thread of its own until Release (or
// the end of the object), so that the next command of any other thread
// waits there. A dialog whose worker would finish by itself stays open
// this way until its script has found it.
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
        m_hThread = ::CreateThread(nullptr, 0, Hold, this, 0, nullptr);
        if (m_hThread)
            ::WaitForSingleObject(m_hHeld, INFINITE);
    }
    ~DeviceLockHold()
    {
        Release();
        if (m_hThread) {
            ::WaitForSingleObject(m_hThread, INFINITE);
            ::CloseHandle(m_hThread);
        }
        ::CloseHandle(m_hRelease);
        ::CloseHandle(m_hHeld);
    }
    DeviceLockHold(const DeviceLockHold&) = delete;
    DeviceLockHold& operator=(const DeviceLockHold&) = delete;

    bool Holds() const { return m_hThread != nullptr; }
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
    HANDLE m_hHeld;
    HANDLE m_hRelease;
    HANDLE m_hThread = nullptr;
};
