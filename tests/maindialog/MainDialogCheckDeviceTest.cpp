// "Check De&vice...": opens the device check dialog for the service and
// administrator roles, and the status line shows the serial number set
// there once it closes; the firmware loader cannot send the command.
#include "DevicePages.h"
#include "MainDialogFixture.h"

#include <cstring>

TEST_F(MainDialogTest, CheckDeviceOpensTheDialogAndRefreshesTheStatus)
{
    // For each role, the serial field of page 0x8C is cleared and set to "SN-OLD", so the status
    // line starts from a known serial.
    for (int role : {(int)RoleService, (int)RoleAdmin}) {
        SCOPED_TRACE(role);
        std::vector<BYTE> p = Page(0x8C, 0);
        // The page must be 128 bytes before the serial is written at its offset.
        ASSERT_EQ(128u, p.size());
        memset(p.data() + CounterPage::SerialNumber, 0, CounterPage::SerialNumberLength);
        memcpy(p.data() + CounterPage::SerialNumber, "SN-OLD", 6);
        SetPage(0x8C, 0, p);
        RunMainDialog(role, [&](UiDriver& ui) {
            HWND h = WaitForMainDialog(ui);
            const std::string before = ui.Text(h, IDC_MAIN_STATUS);
            const size_t at = before.find("        Serial No : SN-OLD");
            ASSERT_NE(std::string::npos, at);
            ui.Click(h, IDC_MAIN_CHECK_DEVICE);
            HWND hCheck = ui.WaitForDialog("Check Device");
            // The main dialog stays disabled while Check Device is open.
            EXPECT_FALSE(IsWindowEnabled(h));
            ui.SetText(hCheck, IDC_CHECK_DEVICE_SERIAL, "TX480-0001");
            ui.Click(hCheck, IDC_CHECK_DEVICE_SET);
            ui.Click(hCheck, IDC_CHECK_DEVICE_CLOSE);
            if (!ui.WaitFor([&] { return IsWindowEnabled(h) != FALSE; }, ui.Timeout()))
                throw UiStepFailed("the main dialog did not come back");
            // Only the text after the serial's position is expected to change.
            EXPECT_EQ(before.substr(0, at) + "        Serial No : TX480-0001", ui.Text(h, IDC_MAIN_STATUS));
            ui.Click(h, IDC_MAIN_CLOSE);
        });
    }
}

TEST_F(MainDialogTest, CheckDeviceIsNotTheFirmwareLoaders)
{
    RunMainDialog(RoleFirmLoader, [&](UiDriver& ui) {
        HWND h = WaitForMainDialog(ui);
        EXPECT_FALSE(ui.IsVisible(ui.Control(h, IDC_MAIN_CHECK_DEVICE)));
        emu.ClearLog();
        // The button is hidden, so WM_COMMAND is sent directly to imitate a click. ui.Sync lets it
        // be handled, and then the dialog must still be enabled with no command in the cleared
        // log.
        SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_MAIN_CHECK_DEVICE, BN_CLICKED),
                     (LPARAM)GetDlgItem(h, IDC_MAIN_CHECK_DEVICE));
        ui.Sync();
        EXPECT_TRUE(IsWindowEnabled(h));
        EXPECT_TRUE(Commands().empty());
        ui.Click(h, IDC_MAIN_CLOSE);
    });
}
