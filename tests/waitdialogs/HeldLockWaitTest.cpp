// The scanner is back, but another program holds its still-image lock: the
// device-arrival box answers at once while one of its probes waits for the
// lock, offers Cancel when the wait is overdue, gives up at its limit, and
// finds the scanner once the lock is let go. The wait's two settings as
// timer times.
#include "DeviceLockHolder.h"
#include "WaitArrivalFixture.h"

#include <climits>

TEST(DeviceWaitTimerMs, SecondsBecomeTimerTimesAndTooLongIsTheLongestTheTimerHolds)
{
    const struct {
        int seconds;
        UINT ms;
    } cases[] = {
        {INT_MIN, 0},
        {-1, 0},
        {0, 0},  // the caller's own meaning: Cancel at once, or no limit
        {1, 1000},
        {60, 60000},
        {300, 300000},
        {2147483, 2147483000u},  // the longest that fits
        {2147484, USER_TIMER_MAXIMUM},
        {4294967, USER_TIMER_MAXIMUM},
        {4294968, USER_TIMER_MAXIMUM},  // 1000 times it wraps to 704 in 32 bits
        {INT_MAX, USER_TIMER_MAXIMUM},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.ms, DeviceWaitTimerMs(c.seconds)) << c.seconds << " s";
}

// Run by the tests below in a process of its own.
TEST(HeldLockWaitHolder, DISABLED_HoldsTheLock)
{
    HoldDeviceLockUntilReleased();
}

namespace {

const wchar_t kHolderTest[] = L"HeldLockWaitHolder.DISABLED_HoldsTheLock";

class HeldLockTest : public WaitSettingsTest {
protected:
    void SetUp() override
    {
        WaitSettingsTest::SetUp();
        if (HasFatalFailure())
            return;
        UseEmulatedArrival();
        // The reselect restarts the scanner, and it is back at once.
        emu.SetRestartTime(0);
        // On USB, as at the bench: only the still-image transport reaches
        // it (the emulator's ASPI bus would, past the lock).
        scanner->m_listAcceptedNames = {EmulatedScannerNames()[0]};
    }
};

} // namespace

// Whatever the lock does, the box answers at once and keeps its own times:
// Cancel when the wait is overdue (never, with settings too long for the
// timer), the end at the limit; a lock let go is found by the next probe.
TEST_F(HeldLockTest, TheBoxAnswersWhileAProbeWaitsForTheLockAndKeepsItsTimes)
{
    const struct {
        const char* what;
        int cancelAfter, limit;
        bool letGo;  // else the limit ends the wait
        DWORD cancelFrom, cancelTo;  // ms after opening Cancel shows; 0: not while the box waits
        DWORD endFrom, endTo;        // ms after opening the limit ends the box
    } cases[] = {
        {"overdue, then the lock is let go", 3, 0, true, 2000, 7000, 0, 0},
        {"settings too long for the timer", 4294968, 4294968, true, 0, 0, 0, 0},
        {"the lock stays held until the limit", 2, 14, false, 1000, 6000, 13500, 19000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetWaitTimes(c.cancelAfter, c.limit);
        ASSERT_TRUE(scanner->IsDeviceLoaded());
        CDeviceLockHolder holder(kHolderTest, false);
        ASSERT_TRUE(holder.Started());
        emu.ClearLog();

        CWaitDeviceArrival dlg;
        dlg.m_strText = "Wait!\nA little more.";
        bool held = false, hiddenFirst = false, cancelShown = false, hiddenWhileWaiting = false;
        ::testing::AssertionResult answered = ::testing::AssertionFailure() << "not tried";
        DWORD cancelAt = 0, letGoAt = 0;
        const DWORD start = ::GetTickCount();
        const INT_PTR r = RunModalScript(
            [&] { return dlg.DoModal(); },
            [&](UiDriver& ui) {
                HWND h = ui.WaitForAnyDialog();
                HWND hCancel = ui.Control(h, IDCANCEL);
                hiddenFirst = !ui.IsVisible(hCancel);
                // The box has let the scanner go; the other program takes it.
                holder.Take();
                held = holder.WaitUntilHeld(20000);
                ASSERT_TRUE(held) << "the other program did not get the lock";
                const DWORD from = emu.GetLogCount();
                if (c.cancelFrom) {
                    cancelShown = ui.WaitFor([&] { return ui.IsVisible(hCancel) && ui.IsEnabled(hCancel); }, 20000);
                    cancelAt = ::GetTickCount() - start;
                }
                answered = AnswersWhileAProbeWaitsForTheLock(emu, h, from, CWaitDeviceArrival::ProbeLockTimeOut);
                if (!c.cancelFrom) {
                    // Two probes refused: far past the less than a second the
                    // settings wrapped to.
                    ui.WaitFor([&] { return ui.Text(h, IDC_WAIT_TEXT).find(std::string(kConnecting) + ".") !=
                                            std::string::npos; },
                               30000);
                    hiddenWhileWaiting = ::IsWindow(h) && !ui.IsVisible(hCancel);
                }
                if (c.letGo) {
                    letGoAt = ::GetTickCount();
                    EXPECT_TRUE(holder.Release());
                }
            },
            60000);
        const DWORD end = ::GetTickCount();
        if (!c.letGo) {
            EXPECT_TRUE(holder.Release());
        }

        EXPECT_TRUE(held);
        EXPECT_TRUE(hiddenFirst);
        EXPECT_TRUE(answered);
        if (c.cancelFrom) {
            EXPECT_TRUE(cancelShown);
            EXPECT_GE(cancelAt, c.cancelFrom);
            EXPECT_LT(cancelAt, c.cancelTo);
        } else {
            EXPECT_TRUE(hiddenWhileWaiting) << "Cancel offered, or the box ended, before its time";
        }
        if (c.letGo) {
            EXPECT_EQ(IDOK, r);
            EXPECT_LT(end - letGoAt, 9000u) << "found by the next probe";
            std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->CmdTestUnitReady(); });
            EXPECT_EQ(nullptr, e.get()) << (e ? (const char*)e->GetErrorMessage() : "");
        } else {
            EXPECT_EQ(IDCANCEL, r);
            EXPECT_GE(end - start, c.endFrom);
            EXPECT_LT(end - start, c.endTo);
            EXPECT_FALSE(scanner->IsDeviceLoaded());
            // The next box finds the scanner once nobody else holds it.
            CWaitDeviceArrival again;
            EXPECT_EQ(IDOK, again.DoModal());
        }
        EXPECT_EQ(1u, CountReselects());
        EXPECT_EQ(0u, emu.GetDeviceNotificationCount()) << "the box did not unregister";
    }
}
