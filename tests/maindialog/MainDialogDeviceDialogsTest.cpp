// The buttons that open the device dialogs: "Co&unter" (the status line is
// refreshed when it closes), "&Dcon Check..." and the administrator's
// "ADCo&n...". A role
// without the button does not get the dialog by sending its command.
#include "MainDialogFixture.h"

TEST_F(MainDialogTest, CounterOpensTheCounterDialogAndRefreshesTheTotal)
{
    for (int role : {(int)RoleService, (int)RoleAdmin}) {
        SCOPED_TRACE(role);
        scanner->SetTotalCount(12345);
        RunMainDialog(role, [&](UiDriver& ui) {
            HWND h = WaitForMainDialog(ui);
            EXPECT_EQ("12345", ui.Text(h, IDC_MAIN_TOTAL_COUNT));
            ASSERT_TRUE(ui.IsEnabled(ui.Control(h, IDC_MAIN_COUNTER)));
            ui.Click(h, IDC_MAIN_COUNTER);
            HWND hCounter = ui.WaitForDialog("Counter");
            EXPECT_EQ("12345", ui.Text(hCounter, IDC_COUNTERS_TOTAL));
            ui.SetText(hCounter, IDC_COUNTERS_TOTAL, "777");
            ui.Click(hCounter, IDC_COUNTERS_SET_TOTAL);
            ui.Click(hCounter, IDCANCEL);
            ASSERT_TRUE(ui.WaitFor([&] { return IsWindowEnabled(h) != FALSE; }, ui.Timeout()));
            EXPECT_EQ("777", ui.Text(h, IDC_MAIN_TOTAL_COUNT));
            ui.Click(h, IDC_MAIN_CLOSE);
        });
    }
}

TEST_F(MainDialogTest, CounterIsRefusedToTheFirmwareLoader)
{
    RunMainDialog(RoleFirmLoader, [&](UiDriver& ui) {
        HWND h = WaitForMainDialog(ui);
        EXPECT_FALSE(ui.IsVisible(ui.Control(h, IDC_MAIN_COUNTER)));
        emu.ClearLog();
        SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_MAIN_COUNTER, BN_CLICKED), (LPARAM)GetDlgItem(h, IDC_MAIN_COUNTER));
        ui.Sync();
        EXPECT_TRUE(IsWindowEnabled(h));
        EXPECT_EQ(0u, CountOpcode(0x28));
        ui.Click(h, IDC_MAIN_CLOSE);
    });
}

TEST_F(MainDialogTest, ADConOpensTheMonitorForTheAdministratorOnly)
{
    RunMainDialog(RoleAdmin, [&](UiDriver& ui) {
        HWND h = WaitForMainDialog(ui);
        ASSERT_TRUE(ui.IsEnabled(ui.Control(h, IDC_MAIN_ADCON)));
        ui.Click(h, IDC_MAIN_ADCON);
        HWND hMonitor = ui.WaitForDialog("AD Converter Moniter");
        EXPECT_FALSE(IsWindowEnabled(h));
        ui.Click(hMonitor, IDC_ADCON_CLOSE);
        ASSERT_TRUE(ui.WaitFor([&] { return IsWindowEnabled(h) != FALSE; }, ui.Timeout()));
        ui.Click(h, IDC_MAIN_CLOSE);
    });
    RunMainDialog(RoleService, [&](UiDriver& ui) {
        HWND h = WaitForMainDialog(ui);
        EXPECT_FALSE(ui.IsVisible(ui.Control(h, IDC_MAIN_ADCON)));
        emu.ClearLog();
        SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_MAIN_ADCON, BN_CLICKED), (LPARAM)GetDlgItem(h, IDC_MAIN_ADCON));
        ui.Sync();
        EXPECT_TRUE(IsWindowEnabled(h));
        EXPECT_TRUE(Commands().empty());
        ui.Click(h, IDC_MAIN_CLOSE);
    });
}

TEST_F(MainDialogTest, DconCheckOpensThePanelForServiceAndAdministrator)
{
    for (int role : {(int)RoleService, (int)RoleAdmin}) {
        SCOPED_TRACE(role);
        RunMainDialog(role, [&](UiDriver& ui) {
            HWND h = WaitForMainDialog(ui);
            ASSERT_TRUE(ui.IsEnabled(ui.Control(h, IDC_MAIN_DCON_CHECK)));
            ui.Click(h, IDC_MAIN_DCON_CHECK);
            HWND hPanel = ui.WaitForDialog("Dcon Check");
            EXPECT_EQ(role == RoleAdmin, ui.IsVisible(ui.Control(hPanel, IDC_DCON_ADCON)));
            ui.Click(hPanel, IDC_DCON_CLOSE);
            ASSERT_TRUE(ui.WaitFor([&] { return IsWindowEnabled(h) != FALSE; }, ui.Timeout()));
            ui.Click(h, IDC_MAIN_CLOSE);
        });
    }
    RunMainDialog(RoleFirmLoader, [&](UiDriver& ui) {
        HWND h = WaitForMainDialog(ui);
        emu.ClearLog();
        SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_MAIN_DCON_CHECK, BN_CLICKED),
                     (LPARAM)GetDlgItem(h, IDC_MAIN_DCON_CHECK));
        ui.Sync();
        EXPECT_TRUE(IsWindowEnabled(h));
        EXPECT_TRUE(Commands().empty());
        ui.Click(h, IDC_MAIN_CLOSE);
    });
}
