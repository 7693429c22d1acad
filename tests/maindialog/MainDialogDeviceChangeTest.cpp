// A change of the device nodes while the main dialog is up: the driver gets
// its time to settle without the window thread stopping. The window answers
// at once, the buttons' commands wait for the end of the settling and run
// in order then.
#include "MainDialogFixture.h"

#include <dbt.h>

namespace {

CParvaneToolDlg* DialogOf(HWND h)
{
    return dynamic_cast<CParvaneToolDlg*>(CWnd::FromHandlePermanent(h));
}

// As the system announces it: sent, not posted.
void SendDevNodesChanged(HWND h)
{
    SendMessageA(h, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
}

} // namespace

TEST_F(MainDialogTest, ADeviceChangeLeavesTheWindowAnsweringAndHoldsTheCommandsUntilTheDriverSettled)
{
    RunMainDialog(RoleAdmin, [&](UiDriver& ui) {
        HWND h = WaitForMainDialog(ui);
        CParvaneToolDlg* dlg = DialogOf(h);
        ASSERT_NE(nullptr, dlg);
        // The settling ends only when the test says so (its timer tick).
        dlg->m_dwDeviceSettleMs = 10 * 60 * 1000;
        emu.ClearLog();

        SendDevNodesChanged(h);
        // Answered while the change is still being handled.
        DWORD_PTR reply = 0;
        ASSERT_TRUE(SendMessageTimeoutA(h, WM_GETDLGCODE, 0, 0, SMTO_NORMAL, 5000, &reply))
            << "the window did not answer during the settling";
        EXPECT_TRUE(dlg->IsDeviceSettling());

        // A button pressed meanwhile waits: nothing reaches the device.
        SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_MAIN_INITIALIZE, BN_CLICKED),
                     (LPARAM)GetDlgItem(h, IDC_MAIN_INITIALIZE));
        ui.Sync();
        EXPECT_TRUE(Cdbs().empty()) << "a command reached the device while the driver settled";
        EXPECT_EQ(0u, emu.GetInitializeCount());

        // A second change starts the time anew; the command still waits.
        SendDevNodesChanged(h);
        ui.Sync();
        EXPECT_EQ(0u, emu.GetInitializeCount());

        PostMessageA(h, WM_TIMER, CParvaneToolDlg::TimerDeviceSettle, 0);
        ui.Sync();
        EXPECT_FALSE(dlg->IsDeviceSettling());
        EXPECT_EQ(1u, emu.GetInitializeCount()) << "the held command ran once the driver settled";

        // Settled: commands run at once again.
        SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_MAIN_INITIALIZE, BN_CLICKED),
                     (LPARAM)GetDlgItem(h, IDC_MAIN_INITIALIZE));
        ui.Sync();
        EXPECT_EQ(2u, emu.GetInitializeCount());
        ui.Click(h, IDC_MAIN_CLOSE);
    });
}

TEST_F(MainDialogTest, TheSettlingAfterADeviceChangeEndsByItself)
{
    RunMainDialog(RoleAdmin, [&](UiDriver& ui) {
        HWND h = WaitForMainDialog(ui);
        CParvaneToolDlg* dlg = DialogOf(h);
        ASSERT_NE(nullptr, dlg);
        EXPECT_EQ((DWORD)CParvaneToolDlg::DeviceSettleMs, dlg->m_dwDeviceSettleMs);
        emu.ClearLog();
        SendDevNodesChanged(h);
        SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_MAIN_INITIALIZE, BN_CLICKED),
                     (LPARAM)GetDlgItem(h, IDC_MAIN_INITIALIZE));
        // 1.5 s of settling; margins of seconds for a loaded machine.
        EXPECT_TRUE(ui.WaitFor([&] { return emu.GetInitializeCount() == 1; }, 30000));
        ui.Sync();
        EXPECT_FALSE(dlg->IsDeviceSettling());
        // Other events of the kind leave the commands alone.
        SendMessageA(h, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
        ui.Sync();
        EXPECT_FALSE(dlg->IsDeviceSettling());
        ui.Click(h, IDC_MAIN_CLOSE);
    });
}
