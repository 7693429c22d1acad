// "&Test Scan ": opens the test-scan settings for the administrator, the
// choice made there stays in the scanner's setting block, and the status
// line is read again once it closes; no other role can send the command.
#include "BrenikSettingDlg.h"
#include "DevicePages.h"
#include "MainDialogFixture.h"

#include <cstring>

TEST_F(MainDialogTest, TestScanOpensTheSettingsAndRefreshesTheStatus)
{
    std::vector<BYTE> p = Page(0x8C, 0);
    ASSERT_EQ(128u, p.size());
    memset(p.data() + CounterPage::SerialNumber, 0, CounterPage::SerialNumberLength);
    memcpy(p.data() + CounterPage::SerialNumber, "SN-OLD", 6);
    SetPage(0x8C, 0, p);
    scanner->m_Setting.wXResolution = 300;
    RunMainDialog(RoleAdmin, [&](UiDriver& ui) {
        HWND h = WaitForMainDialog(ui);
        EXPECT_TRUE(ui.IsVisible(ui.Control(h, IDC_MAIN_TEST_SCAN)));
        ui.Click(h, IDC_MAIN_TEST_SCAN);
        HWND hSetting = ui.WaitForDialog("Brenik Setting");
        EXPECT_FALSE(IsWindowEnabled(h));
        // The serial number changes while the settings are open.
        memset(p.data() + CounterPage::SerialNumber, 0, CounterPage::SerialNumberLength);
        memcpy(p.data() + CounterPage::SerialNumber, "SN-NEW", 6);
        SetPage(0x8C, 0, p);
        ui.SelectComboItem(hSetting, IDC_BRENIK_RESOLUTION, "200");
        ui.Click(hSetting, IDOK);
        if (!ui.WaitFor([&] { return IsWindowEnabled(h) != FALSE; }, ui.Timeout()))
            throw UiStepFailed("the main dialog did not come back");
        const std::string status = ui.Text(h, IDC_MAIN_STATUS);
        EXPECT_NE(std::string::npos, status.find("Serial No : SN-NEW")) << status;
        ui.Click(h, IDC_MAIN_CLOSE);
    });
    EXPECT_EQ(200, scanner->m_Setting.wXResolution);
    EXPECT_EQ(16, scanner->m_Setting.bySensorMode);
}

TEST_F(MainDialogTest, TestScanIsTheAdministratorsOnly)
{
    for (int role : {(int)RoleService, (int)RoleFirmLoader}) {
        SCOPED_TRACE(role);
        RunMainDialog(role, [&](UiDriver& ui) {
            HWND h = WaitForMainDialog(ui);
            EXPECT_FALSE(ui.IsVisible(ui.Control(h, IDC_MAIN_TEST_SCAN)));
            SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_MAIN_TEST_SCAN, BN_CLICKED),
                         (LPARAM)GetDlgItem(h, IDC_MAIN_TEST_SCAN));
            ui.Sync();
            EXPECT_TRUE(IsWindowEnabled(h));
            ui.Click(h, IDC_MAIN_CLOSE);
        });
    }
}
