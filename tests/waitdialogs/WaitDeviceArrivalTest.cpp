// The device-arrival box on the emulated scanner: the reselect, the arrival
// announcement, the timed probe, a device that stays away (Cancel offered
// once it is overdue, and the box's own time limit) and a reselect that
// fails.
#include "SenseCodes.h"
#include "WaitArrivalFixture.h"

TEST(WaitDeviceArrivalText, ConnectingLineThenOneDotPerFailedProbe)
{
    CString s = AppendConnectingProgress("Wait!\nA little more.");
    EXPECT_STREQ("Wait!\nA little more.\r\nConnecting. Please wait...", s);
    s = AppendConnectingProgress(s);
    EXPECT_STREQ("Wait!\nA little more.\r\nConnecting. Please wait....", s);
    s = AppendConnectingProgress(s);
    EXPECT_STREQ("Wait!\nA little more.\r\nConnecting. Please wait.....", s);
}

TEST_F(WaitDeviceArrivalTest, ArrivalBringsTheBootModeScannerBackInMainMode)
{
    UseEmulatedArrival();
    // Leave the scanner in its boot program, as a firmware write does.
    emu.SetRestartTime(200);
    scanner->CmdRestartInBootMode();
    scanner->UnloadDevice();
    WaitUntilPresent();
    ASSERT_TRUE(scanner->SelectInterface(0));
    ASSERT_EQ(1, scanner->m_bBootMode);
    emu.ClearLog();

    emu.SetRestartTime(2000);
    CWaitDeviceArrival dlg;
    dlg.m_nMode = 2;
    dlg.m_strText = "Wait!\nA little more.";
    const DWORD start = ::GetTickCount();
    INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
                               [&](UiDriver& ui) {
                                   HWND h = ui.WaitForAnyDialog();
                                   EXPECT_EQ("Wait!\nA little more.", ui.Text(h, IDC_WAIT_TEXT));
                                   EXPECT_EQ(1u, emu.GetDeviceNotificationCount());
                                   ui.PressKey(h, VK_ESCAPE);
                                   ::PostMessageA(h, WM_CLOSE, 0, 0);
                                   ui.Sync();
                                   EXPECT_TRUE(::IsWindow(h));
                               },
                               15000);
    const DWORD elapsed = ::GetTickCount() - start;
    EXPECT_EQ(IDOK, r);
    // Back after 2 s, probed 4 s later: before the 12-s probe.
    EXPECT_GE(elapsed, 5500u);
    EXPECT_LT(elapsed, 11500u);
    EXPECT_EQ(1u, CountReselects());
    EXPECT_EQ(0, scanner->m_bBootMode);
    EXPECT_EQ(CScanner::UseSti, scanner->m_nUseIF);
    EXPECT_EQ(0u, emu.GetDeviceNotificationCount()) << "the box did not unregister";
    EXPECT_EQ(nullptr, dlg.m_hNotify);
}

TEST_F(WaitDeviceArrivalTest, WithoutAnArrivalTheScannerIsProbedAfterTwelveSeconds)
{
    // A system that announces nothing for the device's return.
    ::SetEnvironmentVariableA("TX_EMU_QUIET_BUS", "1");
    emu.SetRestartTime(1000);
    CWaitDeviceArrival dlg;
    const DWORD start = ::GetTickCount();
    INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
                               [&](UiDriver& ui) {
                                   HWND h = ui.WaitForAnyDialog();
                                   EXPECT_EQ(std::string(CWaitDeviceArrival::GetAttentionText()),
                                             ui.Text(h, IDC_WAIT_TEXT));
                               },
                               20000);
    const DWORD elapsed = ::GetTickCount() - start;
    EXPECT_EQ(IDOK, r);
    EXPECT_GE(elapsed, 11500u);
    EXPECT_LT(elapsed, 15500u);
    EXPECT_EQ(0, scanner->m_bBootMode);
    EXPECT_EQ(1u, CountReselects());
    ::SetEnvironmentVariableA("TX_EMU_QUIET_BUS", nullptr);
}

TEST_F(WaitDeviceArrivalTest, AScannerThatStaysAwayIsProbedEveryFourSecondsUntilItAnswers)
{
    UseEmulatedArrival();
    emu.SetRestartTime(600000);
    CWaitDeviceArrival dlg;
    dlg.m_strText = "Wait!";
    const std::string first = std::string("Wait!\r\n") + kConnecting;
    INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
                               [&](UiDriver& ui) {
                                   HWND h = ui.WaitForAnyDialog();
                                   const DWORD start = ::GetTickCount();
                                   ASSERT_TRUE(ui.WaitFor([&] { return ui.Text(h, IDC_WAIT_TEXT) != "Wait!"; }, 30000));
                                   EXPECT_EQ(first, ui.Text(h, IDC_WAIT_TEXT));
                                   EXPECT_GE(::GetTickCount() - start, 11000u);
                                   ASSERT_TRUE(ui.WaitFor([&] { return ui.Text(h, IDC_WAIT_TEXT) != first; }, 20000));
                                   EXPECT_EQ(first + ".", ui.Text(h, IDC_WAIT_TEXT));
                                   // Still there; the scanner answering at last ends it.
                                   EXPECT_TRUE(::IsWindowVisible(h));
                                   emu.SetPresent(TRUE);
                               },
                               60000);
    EXPECT_EQ(IDOK, r);
    EXPECT_EQ(0u, emu.GetDeviceNotificationCount());
}

TEST_F(WaitDeviceArrivalTest, AFailingReselectEndsTheBoxWithCancel)
{
    UseEmulatedArrival();
    emu.InjectSense(0xFF, SENSE_INVALID_FIELD_IN_CDB, 1);
    CWaitDeviceArrival dlg;
    const DWORD start = ::GetTickCount();
    INT_PTR r = dlg.DoModal();
    EXPECT_EQ(IDCANCEL, r);
    EXPECT_LT(::GetTickCount() - start, 8000u);
    EXPECT_EQ(0u, emu.GetDeviceNotificationCount());
    EXPECT_EQ(nullptr, dlg.m_hNotify);
}

namespace {

// The reselect takes the scanner away, and it stays away.
class OverdueScannerTest : public WaitSettingsTest {
protected:
    void SetUp() override
    {
        WaitSettingsTest::SetUp();
        if (HasFatalFailure())
            return;
        UseEmulatedArrival();
        emu.SetRestartTime(0);
        emu.HoldAway(TRUE);
    }
    void TearDown() override
    {
        if (emu.Load())
            emu.HoldAway(FALSE);
        WaitSettingsTest::TearDown();
    }
};

} // namespace

// Until "DeviceWaitCancelAfter" the box cannot be closed; then it offers
// Cancel, which ends it with IDCANCEL. After "DeviceWaitLimit" it ends by
// itself. Either way the scanner object finds the scanner when it is back:
// the next box looks for it without a reselect, which nothing could carry.
TEST_F(OverdueScannerTest, CancelIsOfferedWhenOverdueAndTheLimitEndsTheWait)
{
    const struct {
        const char* what;
        int cancelAfter, limit;
        bool clickCancel;
        bool probeFirst;    // a look that finds nothing comes before the end
        DWORD least, most;  // ms the box stays
    } cases[] = {
        {"the user cancels after a probe found nothing", 2, 0, true, true, 3500, 25000},
        {"the time runs out", 1, 4, false, false, 3800, 15000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetWaitTimes(c.cancelAfter, c.limit);
        emu.HoldAway(TRUE);
        emu.ClearLog();
        CWaitDeviceArrival dlg;
        dlg.m_strText = "Wait!\nA little more.";
        bool hiddenFirst = false, offered = false;
        const DWORD start = ::GetTickCount();
        const INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
                                         [&](UiDriver& ui) {
                                             HWND h = ui.WaitForAnyDialog();
                                             HWND hCancel = ui.Control(h, IDCANCEL);
                                             hiddenFirst = !ui.IsVisible(hCancel) && !ui.IsEnabled(hCancel);
                                             ui.PressKey(h, VK_ESCAPE);
                                             ::PostMessageA(h, WM_CLOSE, 0, 0);
                                             ui.Sync();
                                             EXPECT_TRUE(::IsWindow(h)) << "closed before it was overdue";
                                             if (c.probeFirst) {
                                                 // Announced as gone and back: the box looks 4 s later,
                                                 // when it is gone again.
                                                 emu.SetPresent(TRUE);
                                                 emu.SetPresent(FALSE);
                                                 EXPECT_TRUE(ui.WaitFor(
                                                     [&] {
                                                         return ui.Text(h, IDC_WAIT_TEXT).find(kConnecting) !=
                                                                std::string::npos;
                                                     },
                                                     20000));
                                             }
                                             offered = ui.WaitFor(
                                                 [&] { return ui.IsVisible(hCancel) && ui.IsEnabled(hCancel); },
                                                 20000);
                                             if (offered && c.clickCancel)
                                                 ui.Click(h, IDCANCEL);
                                         },
                                         30000);
        const DWORD elapsed = ::GetTickCount() - start;
        EXPECT_EQ(IDCANCEL, r);
        EXPECT_TRUE(hiddenFirst);
        EXPECT_TRUE(offered);
        EXPECT_GE(elapsed, c.least);
        EXPECT_LT(elapsed, c.most);
        EXPECT_EQ(1u, CountReselects());
        EXPECT_EQ(0u, emu.GetDeviceNotificationCount()) << "the box did not unregister";

        // The scanner comes back later: the next box finds it at once. One
        // unplugged while away is switched on again.
        emu.HoldAway(FALSE);
        emu.SetPresent(TRUE);
        WaitUntilPresent();
        ASSERT_TRUE(scanner->IsDevicePresent(EmulatedScannerNames())) << "the scanner did not come back";
        emu.ClearLog();
        CWaitDeviceArrival again;
        const DWORD againStart = ::GetTickCount();
        EXPECT_EQ(IDOK, again.DoModal());
        EXPECT_LT(::GetTickCount() - againStart, 8000u) << "found without the 12-s wait";
        EXPECT_EQ(0u, CountReselects());
        std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->CmdTestUnitReady(); });
        EXPECT_EQ(nullptr, e.get()) << (e ? (const char*)e->GetErrorMessage() : "");
    }
}
