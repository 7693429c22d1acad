#pragma once
// The still-image driver's lock on the device, as the real driver keeps it:
// one holder at a time across every process that uses the device, and a
// second LockDevice waits for it up to its time-out.
//
// The lock is a named mutex of the device's state file. A thread of the
// holder's own owns it from the lock to the unlock, since a mutex belongs to
// a thread and the lock may be given back on another thread than the one
// that took it. A process that ends or is killed gives the mutex up with its
// threads, and the next one waiting gets it (abandoned). The holder names
// itself (process id and program) in the shared device state while it holds
// the lock, for emuctl show.
#include <windows.h>

#include <mutex>
#include <string>

class CEmuDeviceLock {
public:
    CEmuDeviceLock() = default;
    // Gives the device up when held.
    ~CEmuDeviceLock();
    CEmuDeviceLock(const CEmuDeviceLock&) = delete;
    CEmuDeviceLock& operator=(const CEmuDeviceLock&) = delete;

    // S_OK once held, also when this object holds it already;
    // STIERR_DEVICE_LOCKED when another holder kept it for timeoutMs.
    HRESULT Acquire(DWORD timeoutMs);
    // False when this object did not hold it.
    bool Release();

private:
    static DWORD WINAPI Hold(void* self);
    void Join();

    std::mutex m_guard;  // Acquire and Release of one object, from any threads
    std::wstring m_name;
    DWORD m_timeout = 0;
    HRESULT m_result = E_FAIL;     // set by the hold thread before m_decided
    HANDLE m_thread = NULL;        // the hold thread while it runs
    HANDLE m_decided = NULL;       // set once the hold thread has the lock or gave up
    HANDLE m_release = NULL;       // set to make the hold thread let go
};

// Whether any holder, of any process, has the device locked now. A process
// that ended while holding it no longer counts.
bool EmuDeviceLocked();

// Drops the holder named in the shared state when nobody holds the lock
// (its holder ended without unlocking). Call inside a transaction, whose
// state mutex keeps a new holder from naming itself meanwhile.
namespace txemu {
struct BusState;
}
void EmuForgetEndedLockHolder(txemu::BusState& bus);
