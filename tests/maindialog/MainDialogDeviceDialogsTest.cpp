// The buttons that open the device dialogs: "Co&unter" (the status line is
// refreshed when it closes), "&Dcon Check..." and the administrator's
// "ADCo&n...". A role without the button does not get the dialog by
// sending its command.
#include "MainDialogFixture.h"

namespace {

// The main dialog must be enabled again: the dialog it opened has ended.
void WaitForMainDialogBack(UiDriver& ui, HWND h)
{
    // Waits as long as the driver's own timeout and throws UiStepFailed instead of returning
    // false, so a dialog that never closes stops the script at this step.
    if (!ui.WaitFor([&] { return IsWindowEnabled(h) != FALSE; }, ui.Timeout()))
        throw UiStepFailed("the main dialog did not come back");
}

} // namespace

TEST_F(MainDialogTest, CounterOpensTheCounterDialogAndRefreshesTheTotal)
{
    for (int role : {(int)RoleService, (int)RoleAdmin}) {
        SCOPED_TRACE(role);
        // Set before each run, so every role starts from 12345 whatever the run before it changed.
        scanner->SetTotalCount(12345);
        RunMainDialog(role, [&](UiDriver& ui) {
            HWND h = WaitForMainDialog(ui);
            EXPECT_EQ("12345", ui.Text(h, IDC_MAIN_TOTAL_COUNT));
            ui.Click(h, IDC_MAIN_COUNTER);
            HWND hCounter = ui.WaitForDialog("Counter");
            EXPECT_EQ("12345", ui.Text(hCounter, IDC_COUNTERS_TOTAL));
            // The total is set to 777 through the Counter dialog, which is then cancelled. The
            // main dialog showed 12345 before and shows 777 afterwards, so its status was read
            // again when Counter closed.
            ui.SetText(hCounter, IDC_COUNTERS_TOTAL, "777");
            ui.Click(hCounter, IDC_COUNTERS_SET_TOTAL);
            ui.Click(hCounter, IDCANCEL);
            WaitForMainDialogBack(ui, h);
            EXPECT_EQ("777", ui.Text(h, IDC_MAIN_TOTAL_COUNT));
            ui.Click(h, IDC_MAIN_CLOSE);
        });
    }
}

TEST_F(MainDialogTest, ADConOpensTheMonitorForTheAdministrator)
{
    RunMainDialog(RoleAdmin, [&](UiDriver& ui) {
        HWND h = WaitForMainDialog(ui);
        ui.Click(h, IDC_MAIN_ADCON);
        HWND hMonitor = ui.WaitForDialog("AD Converter Moniter");
        // The owner is disabled because the monitor runs modal over the main dialog.
        EXPECT_FALSE(IsWindowEnabled(h));
        ui.Click(hMonitor, IDC_ADCON_CLOSE);
        WaitForMainDialogBack(ui, h);
        ui.Click(h, IDC_MAIN_CLOSE);
    });
}

TEST_F(MainDialogTest, DconCheckOpensThePanelForServiceAndAdministrator)
{
    for (int role : {(int)RoleService, (int)RoleAdmin}) {
        SCOPED_TRACE(role);
        RunMainDialog(role, [&](UiDriver& ui) {
            HWND h = WaitForMainDialog(ui);
            ui.Click(h, IDC_MAIN_DCON_CHECK);
            HWND hPanel = ui.WaitForDialog("Dcon Check");
            // The panel's own ADCon button is visible only to the administrator.
            EXPECT_EQ(role == RoleAdmin, ui.IsVisible(ui.Control(hPanel, IDC_DCON_ADCON)));
            ui.Click(hPanel, IDC_DCON_CLOSE);
            WaitForMainDialogBack(ui, h);
            ui.Click(h, IDC_MAIN_CLOSE);
        });
    }
}

TEST_F(MainDialogTest, DeviceDialogCommandsOfOtherRolesOpenNothing)
{
    // In each pair the role does not have the button, so the button is hidden.
    const struct {
        int role;
        int button;
    } cases[] = {
        {RoleFirmLoader, IDC_MAIN_COUNTER},
        {RoleFirmLoader, IDC_MAIN_DCON_CHECK},
        {RoleService, IDC_MAIN_ADCON},
        {RoleFirmLoader, IDC_MAIN_ADCON},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        RunMainDialog(c.role, [&](UiDriver& ui) {
            HWND h = WaitForMainDialog(ui);
            EXPECT_FALSE(ui.IsVisible(ui.Control(h, c.button)));
            emu.ClearLog();
            // Sent straight to the dialog, since a hidden button cannot be clicked. The role check
            // has to refuse the command by itself.
            SendMessageA(h, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), (LPARAM)GetDlgItem(h, c.button));
            ui.Sync();
            // An enabled main dialog means no modal dialog was opened, and an empty log means
            // nothing reached the device.
            EXPECT_TRUE(IsWindowEnabled(h));
            EXPECT_TRUE(Commands().empty());
            ui.Click(h, IDC_MAIN_CLOSE);
        });
    }
}
