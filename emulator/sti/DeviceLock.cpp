/*
 * Implements the cross-process device lock as a named mutex owned by a dedicated hold thread.
 * Acquire starts the thread and blocks until the thread reports, through m_result and the
 * m_decided event, whether it got the mutex within the time-out. The thread then keeps the mutex
 * until Release sets m_release, and Join waits for the thread and closes the handles. While it
 * holds the lock, the thread records its process id and program name in the shared state.
 * EmuDeviceLocked probes the same mutex to tell whether a recorded holder still exists.
 */
#include "DeviceLock.h"
#include "EmuScanner.h"

#include <sti.h>

namespace {

const wchar_t LockKind[] = L"TxEmuDeviceLock";

std::string ThisProgram()
{
    WCHAR path[MAX_PATH] = L"";
    const DWORD n = GetModuleFileNameW(NULL, path, MAX_PATH);
    // A failed call, or a path cut off at MAX_PATH, gives "?".
    if (n == 0 || n >= MAX_PATH)
        return "?";
    const WCHAR* name = path;
    // Keeps the text after the last slash of either kind, e.g. C:\apps\scan.exe gives scan.exe.
    for (const WCHAR* p = path; *p; ++p)
        if (*p == L'\\' || *p == L'/')
            name = p + 1;
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1)
        return "?";
    std::string out((size_t)bytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, name, -1, &out[0], bytes, nullptr, nullptr);
    out.resize((size_t)bytes - 1);
    return out;
}

void NameHolder(bool holding)
{
    EmuScanner().WithState([&](txemu::ScannerState& s) {
        s.device.bus.lockHolderPid = holding ? GetCurrentProcessId() : 0;
        s.device.bus.lockHolderProgram = holding ? ThisProgram() : std::string();
    });
}

}  // namespace

CEmuDeviceLock::~CEmuDeviceLock()
{
    Release();
}

HRESULT CEmuDeviceLock::Acquire(DWORD timeoutMs)
{
    std::lock_guard<std::mutex> guard(m_guard);
    // A second Acquire on an object that already holds the lock returns at once without waiting
    // again.
    if (m_thread)
        return S_OK;
    m_name = EmuStateObjectName(LockKind);
    m_timeout = timeoutMs;
    m_result = E_FAIL;
    m_decided = CreateEventW(NULL, TRUE, FALSE, NULL);
    m_release = CreateEventW(NULL, TRUE, FALSE, NULL);
    if (m_decided && m_release)
        m_thread = CreateThread(NULL, 0, Hold, this, 0, NULL);
    // Join closes whichever events were created, so a half-built start leaves nothing open.
    if (!m_thread) {
        Join();
        return E_FAIL;
    }
    // The hold thread itself waits with the caller's time-out.
    WaitForSingleObject(m_decided, INFINITE);
    const HRESULT hr = m_result;
    // On failure the hold thread has already decided and is ending, so Join returns quickly and
    // the object is ready for another Acquire.
    if (FAILED(hr))
        Join();
    return hr;
}

bool CEmuDeviceLock::Release()
{
    std::lock_guard<std::mutex> guard(m_guard);
    if (!m_thread)
        return false;
    // Only the hold thread owns the mutex, so only it can release it; this thread just signals it
    // and waits.
    SetEvent(m_release);
    Join();
    return true;
}

// Waits for the hold thread (if any) and closes everything.
void CEmuDeviceLock::Join()
{
    if (m_thread) {
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = NULL;
    }
    for (HANDLE* h : {&m_decided, &m_release}) {
        if (*h)
            CloseHandle(*h);
        *h = NULL;
    }
}

DWORD WINAPI CEmuDeviceLock::Hold(void* p)
{
    CEmuDeviceLock& self = *static_cast<CEmuDeviceLock*>(p);
    HANDLE mutex = CreateMutexW(NULL, FALSE, self.m_name.c_str());
    const DWORD w = mutex ? WaitForSingleObject(mutex, self.m_timeout) : WAIT_FAILED;
    // Abandoned: its holder ended without unlocking; the lock is ours now.
    const bool held = w == WAIT_OBJECT_0 || w == WAIT_ABANDONED;
    if (held)
        NameHolder(true);
    // WAIT_TIMEOUT maps to STIERR_DEVICE_LOCKED, and a failed create or wait maps to E_FAIL. The
    // result is written before m_decided is set, so Acquire reads a settled value.
    self.m_result = held ? S_OK : w == WAIT_TIMEOUT ? STIERR_DEVICE_LOCKED : E_FAIL;
    SetEvent(self.m_decided);
    if (held) {
        WaitForSingleObject(self.m_release, INFINITE);
        // The holder's name is cleared before the mutex is let go, so a next holder that names
        // itself at once is not wiped out.
        NameHolder(false);
        ReleaseMutex(mutex);
    }
    if (mutex)
        CloseHandle(mutex);
    return 0;
}

bool EmuDeviceLocked()
{
    HANDLE mutex = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, EmuStateObjectName(LockKind).c_str());
    if (!mutex)
        return false;  // nobody ever took it
    // Only hold threads own the mutex, never the caller's thread: getting it
    // here means that nobody holds it.
    const DWORD w = WaitForSingleObject(mutex, 0);
    // An abandoned mutex also counts as free, since its holder's process is gone.
    const bool free = w == WAIT_OBJECT_0 || w == WAIT_ABANDONED;
    if (free)
        ReleaseMutex(mutex);
    CloseHandle(mutex);
    return !free;
}

void EmuForgetEndedLockHolder(txemu::BusState& bus)
{
    // A recorded holder is dropped only when the mutex shows nobody holds it.
    if (bus.lockHolderPid && !EmuDeviceLocked()) {
        bus.lockHolderPid = 0;
        bus.lockHolderProgram.clear();
    }
}
