// All Adjustment in the factory tool when the restarted scanner comes back
// while another program holds its still-image lock: the wait offers Cancel
// when overdue and gives up at its limit with the step's own text, the
// tool then watches for the scanner with its probes off the window's
// thread, and takes it back (polling again) once the lock is let go.
#include "DeviceLockHolder.h"
#include "FactoryDialogFixture.h"
#include "WaitDeviceArrival.h"

// Run by the test below in a process of its own.
TEST(FactoryHeldLockHolder, DISABLED_HoldsTheLock)
{
    HoldDeviceLockUntilReleased();
}

namespace {

int StepDone(void*)
{
    return 0;
}

class FactoryHeldLockTest : public FactoryDialogTest {
protected:
    void SetUp() override
    {
        FactoryDialogTest::SetUp();
        if (HasFatalFailure())
            return;
        // The light step's flash write is not what this is about.
        CFactoryVSToolDlg::SetAdjustmentWorkers(StepDone, StepDone);
        LoadGoodRegistUnit();
        emu.FeedDocuments(6, FALSE);
        // Back at once after the reselect; on USB, where only the
        // still-image transport reaches it.
        emu.SetRestartTime(0);
        scanner->m_listAcceptedNames = {EmulatedScannerNames()[0]};
        UseEmulatedArrivals();
    }
};

} // namespace

TEST_F(FactoryHeldLockTest, TheWaitEndsAtItsLimitWithTheStepsTextAndTheWatchTakesTheScannerBackOnceLetGo)
{
    const int kCancelAfter = 3, kLimit = 12;
    ASSERT_TRUE(DeviceDialogTest::m_app->WriteProfileInt("General", "DeviceWaitCancelAfter", kCancelAfter));
    ASSERT_TRUE(DeviceDialogTest::m_app->WriteProfileInt("General", "DeviceWaitLimit", kLimit));
    CDeviceLockHolder holder(L"FactoryHeldLockHolder.DISABLED_HoldsTheLock", false);
    ASSERT_TRUE(holder.Started());

    bool held = false, offered = false, stillWaiting = false, back = false;
    std::string told;
    DWORD shownAt = 0, offeredAt = 0, toldAt = 0;
    int connectionWhileHeld = -1;
    ::testing::AssertionResult answered = ::testing::AssertionFailure() << "not tried";
    Run(
        [&](UiDriver& ui) {
            ui.SetTimeout(120000);
            HWND h = PassFirstShow(ui);
            ui.Click(h, IDC_FACTORY_ALL_ADJUST);
            HWND hWait = ui.WaitForWindow([](HWND w) { return ::GetDlgItem(w, IDC_WAIT_ICON) != nullptr; },
                                          "the wait for the restarted scanner");
            shownAt = ::GetTickCount();
            // The box has let the scanner go; the other program takes it.
            holder.Take();
            held = holder.WaitUntilHeld(20000);
            ASSERT_TRUE(held) << "the other program did not get the lock";
            HWND hCancel = ui.Control(hWait, IDCANCEL);
            offered = ui.WaitFor([&] { return ui.IsVisible(hCancel) && ui.IsEnabled(hCancel); }, 30000);
            offeredAt = ::GetTickCount();
            stillWaiting = ::IsWindow(hWait) != FALSE;
            HWND hBox = ui.WaitForMessageBox();
            toldAt = ::GetTickCount();
            told = ui.MessageBoxText(hBox);
            ui.AnswerMessageBox(hBox, IDOK);
            ui.WaitForDialog("K480IITool");
            // Watching for the scanner: the dialog answers while a probe
            // waits for the lock.
            answered = AnswersWhileAProbeWaitsForTheLock(emu, h, emu.GetLogCount(),
                                                         CWaitDeviceArrival::ProbeLockTimeOut);
            connectionWhileHeld = dlg.m_nConnection;
            EXPECT_TRUE(holder.Release());
            back = ui.WaitFor([&] { return dlg.m_nConnection == CFactoryVSToolDlg::ConnectionPolling; }, 20000);
            // Polling again: the indicators follow the word.
            SetWord(0x80000000u);
            EXPECT_TRUE(ui.WaitFor(
                [&] { return dlg.GetShownIndicatorBitmap(IDC_FACTORY_BIT31) == IDB_FACTORY_BIT31_ON; }, 10000));
            ui.SetCheck(h, IDC_FACTORY_COUNTER_CLEAR, false);
            ui.Click(h, IDCANCEL);
        },
        240000);

    EXPECT_TRUE(held);
    EXPECT_TRUE(offered);
    EXPECT_TRUE(stillWaiting) << "the wait ended before it offered Cancel";
    EXPECT_EQ("Scanner Reconnect : Error", told);
    // The box opened a moment before the script saw it.
    EXPECT_GE(offeredAt - shownAt, (DWORD)kCancelAfter * 1000 - 1500);
    EXPECT_LT(offeredAt - shownAt, (DWORD)kCancelAfter * 1000 + 3000);
    EXPECT_GE(toldAt - shownAt, (DWORD)kLimit * 1000 - 1500);
    EXPECT_LT(toldAt - shownAt, (DWORD)kLimit * 1000 + 5000);
    EXPECT_TRUE(answered);
    EXPECT_EQ(CFactoryVSToolDlg::ConnectionNone, connectionWhileHeld);
    EXPECT_TRUE(back) << "the watch did not take the scanner back";
}
