#pragma once
// The scanner's still-image lock held by another process, as by another
// program on the machine: this test program run again with one test of its
// own whose body is HoldDeviceLockUntilReleased. Named events, whose names
// reach the child in TX_LOCK_TEST_EVENTS, make it take the lock, tell when
// it holds it and make it let go. The child uses the emulated scanner of
// the parent (TX_EMU_STATE is inherited).
//
//   TEST(MyLockHolder, DISABLED_HoldsTheLock) { HoldDeviceLockUntilReleased(); }
//
//   CDeviceLockHolder holder(L"MyLockHolder.DISABLED_HoldsTheLock");
//   ASSERT_TRUE(holder.WaitUntilHeld());
//   ...                                  // the device is locked elsewhere
//   EXPECT_TRUE(holder.Release());      // unlocked, and the child passed
//
// A holder started with takeNow false waits, started, until Take: a moment
// the test picks is then a matter of milliseconds, not of a process start.
#include "EmuControl.h"
#include "RunOwnTest.h"
#include "StillImageStandIn.h"

#include <memory>
#include <string>
#include <utility>

// The named events of one holder: "take" to make it lock, "held" once it
// has the lock, "release" to make it unlock.
struct HolderEvents {
    CHandle take;
    CHandle held;
    CHandle release;

    bool IsValid() const { return take.IsValid() && held.IsValid() && release.IsValid(); }

    // The parent's: creates a fresh pair and names it for the children it
    // starts from now on.
    static HolderEvents Create()
    {
        static volatile LONG s_nCreated = 0;
        WCHAR prefix[96];
        wsprintfW(prefix, L"TxLockTest-%lu-%lu-%ld", GetCurrentProcessId(), GetTickCount(),
                  (long)InterlockedIncrement(&s_nCreated));
        SetEnvironmentVariableW(VariableName(), prefix);
        return Open(prefix, true);
    }
    // The child's: the pair its parent named.
    static HolderEvents Inherited()
    {
        WCHAR prefix[96] = L"";
        GetEnvironmentVariableW(VariableName(), prefix, 96);
        return Open(prefix, false);
    }
    HolderEvents(HolderEvents&&) noexcept = default;
    HolderEvents(const HolderEvents&) = delete;
    HolderEvents& operator=(const HolderEvents&) = delete;

private:
    HolderEvents() = default;
    static const wchar_t* VariableName() { return L"TX_LOCK_TEST_EVENTS"; }
    static HolderEvents Open(const std::wstring& prefix, bool create)
    {
        HolderEvents e;
        for (auto what : {std::make_pair(&e.take, L"-take"), std::make_pair(&e.held, L"-held"),
                          std::make_pair(&e.release, L"-release")}) {
            const std::wstring name = prefix + what.second;
            what.first->Reset(create ? CreateEventW(NULL, TRUE, FALSE, name.c_str())
                                     : OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, name.c_str()));
        }
        return e;
    }
};

// The emulated scanner opened as a program opens it; Device() is null while
// no scanner is listed (off the bus, or restarting).
class OpenedScanner {
public:
    OpenedScanner()
    {
        m_sti = CreateStandInStillImage();
        if (!m_sti)
            return;
        DWORD count = 0;
        LPVOID list = NULL;
        if (SUCCEEDED(m_sti->GetDeviceList(0, 0, &count, &list)) && count > 0) {
            std::wstring name = static_cast<STI_DEVICE_INFORMATIONW*>(list)[0].szDeviceInternalName;
            if (FAILED(m_sti->CreateDevice(&name[0], STI_DEVICE_CREATE_BOTH, &m_device, NULL)))
                m_device = nullptr;
        }
        if (list)
            LocalFree(list);
    }
    ~OpenedScanner()
    {
        if (m_device)
            m_device->Release();
        if (m_sti)
            m_sti->Release();
    }
    OpenedScanner(const OpenedScanner&) = delete;
    OpenedScanner& operator=(const OpenedScanner&) = delete;

    IStiDevice* Device() const { return m_device; }

private:
    IStillImageW* m_sti = nullptr;
    IStiDevice* m_device = nullptr;
};

// The child's side: once told to take the lock, opens the scanner and
// locks it, asking again while the scanner is away or another holder keeps
// the lock (up to timeoutMs); tells the parent, waits to be told to let go,
// and unlocks.
inline void HoldDeviceLockUntilReleased(DWORD timeoutMs = 60000)
{
    CEmuControl emu;
    ASSERT_TRUE(emu.Load());
    HolderEvents events = HolderEvents::Inherited();
    ASSERT_TRUE(events.IsValid());
    const HANDLE takeOrRelease[] = {events.take, events.release};
    const DWORD told = WaitForMultipleObjects(2, takeOrRelease, FALSE, 300000);
    if (told == WAIT_OBJECT_0 + 1)
        return;  // let go before it was taken
    ASSERT_EQ(WAIT_OBJECT_0, told) << "never told to take the lock";
    std::unique_ptr<OpenedScanner> scanner;
    HRESULT hr = E_FAIL;
    const DWORD start = GetTickCount();
    for (;;) {
        scanner.reset(new OpenedScanner);
        if (scanner->Device() && (hr = scanner->Device()->LockDevice(timeoutMs)) == S_OK)
            break;
        ASSERT_LT(GetTickCount() - start, timeoutMs) << "no lock, last answer 0x" << std::hex << (unsigned long)hr;
        Sleep(50);
    }
    SetEvent(events.held);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(events.release, 300000)) << "never told to let go";
    EXPECT_EQ(S_OK, scanner->Device()->UnLockDevice());
}

// The parent's side: starts the child at once.
class CDeviceLockHolder {
public:
    explicit CDeviceLockHolder(const wchar_t* holderTest, bool takeNow = true)
        : m_events(HolderEvents::Create()), m_child(holderTest)
    {
        if (takeNow)
            Take();
    }
    CDeviceLockHolder(const CDeviceLockHolder&) = delete;
    CDeviceLockHolder& operator=(const CDeviceLockHolder&) = delete;

    bool Started() const { return m_events.IsValid() && m_child.Started(); }
    // Makes a holder started with takeNow false take the lock.
    void Take()
    {
        if (m_events.take.IsValid())
            SetEvent(m_events.take);
    }
    DWORD Id() const { return m_child.Id(); }
    // Until the child holds the lock; false when it ended first or did not
    // get it within timeoutMs.
    bool WaitUntilHeld(DWORD timeoutMs = 60000) const
    {
        if (!Started())
            return false;
        const HANDLE either[] = {m_events.held, m_child.Handle()};
        return WaitForMultipleObjects(2, either, FALSE, timeoutMs) == WAIT_OBJECT_0;
    }
    // Makes the child unlock and waits for its end: passes when its one test
    // ran and passed.
    ::testing::AssertionResult Release(DWORD timeoutMs = 30000)
    {
        if (m_events.release.IsValid())
            SetEvent(m_events.release);
        return m_child.Result(timeoutMs);
    }
    // Ends the child at once, as a crash would: the lock goes with it.
    void Kill() { m_child.Kill(); }

private:
    HolderEvents m_events;  // named before the child starts: it inherits the names
    COwnTestProcess m_child;
};

// The last device that a probe opened in the emulator's log (from entry
// `from` on), and the answer to its LockDevice once it came.
struct ProbeInLog {
    long opened = -1;  // log index of the last good CreateDevice; -1: none
    bool lockAnswered = false;
    EmuLogEntry lock = {};
};

inline ProbeInLog LastProbe(const CEmuControl& emu, DWORD from)
{
    ProbeInLog p;
    for (DWORD i = from, n = emu.GetLogCount(); i < n; ++i) {
        EmuLogEntry e;
        if (!emu.GetLogEntry(i, &e))
            continue;
        if (e.kind == EMU_LOG_CREATE && e.result == S_OK) {
            p = ProbeInLog();
            p.opened = (long)i;
        } else if (e.kind == EMU_LOG_LOCK && p.opened >= 0 && !p.lockAnswered) {
            p.lockAnswered = true;
            p.lock = e;
        }
    }
    return p;
}

// While another process holds the lock (and nothing else of this process
// opens the device from log entry `from` on): catches a probe that has
// opened the device and waits for its lock, and sends hWnd a message
// meanwhile. Passes when the window answered while that very probe still
// waited, and the lock was then refused to the probe after its own wait of
// lockTimeOutMs: so the window's thread was not the one waiting.
inline ::testing::AssertionResult AnswersWhileAProbeWaitsForTheLock(const CEmuControl& emu, HWND hWnd, DWORD from,
                                                                   DWORD lockTimeOutMs, DWORD timeoutMs = 30000)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        const ProbeInLog before = LastProbe(emu, from);
        if (before.opened < 0 || before.lockAnswered) {
            Sleep(5);
            continue;
        }
        DWORD_PTR result = 0;
        const DWORD sent = GetTickCount();
        const LRESULT answered = SendMessageTimeoutA(hWnd, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result);
        const DWORD answerMs = GetTickCount() - sent;
        const ProbeInLog after = LastProbe(emu, from);
        if (!answered)
            return ::testing::AssertionFailure() << "the window did not answer within 1 s while a probe waited";
        if (after.opened != before.opened || after.lockAnswered)
            continue;  // the probe had its answer first: catch the next one
        ProbeInLog done = after;
        for (const DWORD waited = GetTickCount(); !done.lockAnswered && GetTickCount() - waited < 30000;) {
            Sleep(20);
            done = LastProbe(emu, from);
            if (done.opened != before.opened)
                return ::testing::AssertionFailure() << "another probe opened the device before the lock answered";
        }
        if (!done.lockAnswered)
            return ::testing::AssertionFailure() << "the probe's lock never answered";
        if (done.lock.value != lockTimeOutMs || done.lock.result != STIERR_DEVICE_LOCKED)
            return ::testing::AssertionFailure() << "the probe's lock: " << done.lock.value << " ms, answer 0x"
                                                 << std::hex << (unsigned long)done.lock.result;
        return ::testing::AssertionSuccess() << "answered in " << answerMs << " ms";
    }
    return ::testing::AssertionFailure() << "no probe caught waiting for the lock";
}
