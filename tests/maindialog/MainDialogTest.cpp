// The main dialog on the emulated scanner: what each role sees, the status
// from the device, the image-sensor selector, the About item, Initialize,
// the role check of every command, and the settings saved at the end.
#include "MainDialogFixture.h"
#include <set>

namespace {

// Visible controls of each role, as the dialog's table lists them.
const std::set<int> kEveryRole = {IDC_MAIN_STATUS, IDC_MAIN_TOTAL_LABEL, IDC_MAIN_TOTAL_COUNT, IDC_MAIN_FRAME,
                                  IDC_MAIN_FIRM_LOAD, IDC_MAIN_CLOSE, IDC_MAIN_ABOUT, IDC_MAIN_SENSOR_SELECTOR};
// Shown to the service role and to the administrator, on top of kEveryRole.
const std::set<int> kServiceExtra = {IDC_MAIN_ALL_ADJUSTMENT, IDC_MAIN_REGIST_ADJUSTMENT, IDC_MAIN_LIGHT_ADJUSTMENT,
                                     IDC_MAIN_REGIST_SENSOR,  IDC_MAIN_DCON_CHECK,        IDC_MAIN_CHECK_DEVICE,
                                     IDC_MAIN_COUNTER};
// Shown to the administrator only.
const std::set<int> kAdminExtra = {IDC_MAIN_TEST,          IDC_MAIN_TEST_SCAN,     IDC_MAIN_DOCUMENT_SENSOR,
                                   IDC_MAIN_CMOS_MONITOR,  IDC_MAIN_ADCON,         IDC_MAIN_HARDWARE,
                                   IDC_MAIN_SCANNER_CFG,   IDC_MAIN_LIGHT_BY_PLATE, IDC_MAIN_BOARD_CHECK,
                                   IDC_MAIN_MANUAL_REGIST, IDC_MAIN_SCALE_CONTROL};

// Merges the given sets; a control that is in several of them appears once.
std::set<int> Union(std::initializer_list<const std::set<int>*> sets)
{
    std::set<int> all;
    for (const std::set<int>* s : sets)
        all.insert(s->begin(), s->end());
    return all;
}

// Every control of the template: the ones above and Initialize.
std::set<int> AllControls()
{
    // Initialize is in no role's list because it is never shown; only its command is checked.
    std::set<int> all = Union({&kEveryRole, &kServiceExtra, &kAdminExtra});
    all.insert(IDC_MAIN_INITIALIZE);
    return all;
}

// The lParam is the control's own window, as a real click would give it.
void SendCommand(UiDriver& ui, HWND hDlg, int nID, int nCode = BN_CLICKED)
{
    SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(nID, nCode), (LPARAM)GetDlgItem(hDlg, nID));
    ui.Sync();
}

// The About box is recognised by its version control, and it must also be visible.
bool IsAboutBox(HWND h)
{
    return GetDlgItem(h, IDC_ABOUT_VERSION) != nullptr && IsWindowVisible(h);
}

} // namespace

TEST_F(MainDialogTest, EachRoleSeesItsButtons)
{
    const struct {
        int role;
        std::set<int> shown;
    } cases[] = {
        {RoleService, Union({&kEveryRole, &kServiceExtra})},
        {RoleAdmin, Union({&kEveryRole, &kServiceExtra, &kAdminExtra})},
        {RoleFirmLoader, kEveryRole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        // Each role gets a fresh dialog. Closing it with the Close button makes DoModal return
        // IDCANCEL, as checked after the run.
        INT_PTR r = RunMainDialog(c.role, [&](UiDriver& ui) {
            HWND h = WaitForMainDialog(ui);
            for (int id : AllControls()) {
                HWND ctl = GetDlgItem(h, id);
                ASSERT_NE(nullptr, ctl) << id;
                // A control outside the role's set must be hidden and disabled as well.
                const bool shown = c.shown.count(id) != 0;
                EXPECT_EQ(shown, ui.IsVisible(ctl)) << "control " << id;
                if (!shown) {
                    EXPECT_FALSE(ui.IsEnabled(ctl)) << "hidden control " << id;
                }
            }
            EXPECT_TRUE(ui.IsEnabled(ui.Control(h, IDC_MAIN_ABOUT)));
            EXPECT_TRUE(ui.IsEnabled(ui.Control(h, IDC_MAIN_CLOSE)));
            EXPECT_TRUE(ui.IsEnabled(ui.Control(h, IDC_MAIN_FIRM_LOAD)));
            // Every control the role sees can be used.
            for (int id : c.shown) {
                // The selector is left out here because whether it is enabled also depends on role
                // and firmware; that is checked just below.
                if (id != IDC_MAIN_SENSOR_SELECTOR) {
                    EXPECT_TRUE(ui.IsEnabled(ui.Control(h, id))) << "control " << id;
                }
            }
            // Only the administrator may choose the image sensor (the
            // emulated firmware is 1.07.001).
            EXPECT_EQ(c.role == RoleAdmin, ui.IsEnabled(ui.Control(h, IDC_MAIN_SENSOR_SELECTOR)));
            EXPECT_EQ("K480IITool", ui.Caption(h));
            ui.Click(h, IDC_MAIN_CLOSE);
        });
        EXPECT_EQ(IDCANCEL, r);
    }
}

TEST_F(MainDialogTest, StatusShowsIdentitySerialAndTotalFromTheDevice)
{
    // The expected line is the probed product, then eight spaces, then the serial stored by the
    // fixture.
    ASSERT_NE(-1, scanner->m_strProduct.Find("TX-K480II"));
    const std::string expected = std::string((const char*)scanner->m_strProduct) + "        Serial No : TX480II-0042";
    RunMainDialog(RoleService, [&](UiDriver& ui) {
        HWND h = WaitForMainDialog(ui);
        EXPECT_EQ(expected, ui.Text(h, IDC_MAIN_STATUS));
        EXPECT_EQ("12345", ui.Text(h, IDC_MAIN_TOTAL_COUNT));
        // The fixture stores types 0/0, which the selector shows as item 1.
        EXPECT_EQ(1, ui.ComboSelection(h, IDC_MAIN_SENSOR_SELECTOR));
        ui.Click(h, IDC_MAIN_CLOSE);
    });
}

TEST_F(MainDialogTest, BootModeShowsTheIdentityOnlyAndNoCount)
{
    // Unloaded and probed again with revision "100B" so that the scanner comes up in boot mode;
    // this is checked before the dialog runs.
    scanner->UnloadDevice();
    ASSERT_TRUE(emu.SetIdentity("TARVO", "TX-K480II", "100B"));
    ASSERT_TRUE(Probe());
    ASSERT_TRUE(scanner->m_bBootMode);
    RunMainDialog(RoleFirmLoader, [&](UiDriver& ui) {
        HWND h = WaitForMainDialog(ui);
        EXPECT_EQ(std::string((const char*)scanner->m_strProduct), ui.Text(h, IDC_MAIN_STATUS));
        // In boot mode the count shows 0 and the selector shows item 0, whatever types the fixture
        // stored.
        EXPECT_EQ("0", ui.Text(h, IDC_MAIN_TOTAL_COUNT));
        EXPECT_EQ(0, ui.ComboSelection(h, IDC_MAIN_SENSOR_SELECTOR));
        ui.Click(h, IDC_MAIN_CLOSE);
    });
}

TEST_F(MainDialogTest, UnregisteredSerialIsReportedAndTheDialogOpens)
{
    scanner->SetSerialNumber("");
    RunMainDialog(RoleService, [&](UiDriver& ui) {
        // The message box appears while the dialog is still disabled, so it is answered before
        // WaitForMainDialog.
        EXPECT_EQ("Serial Number is not registered.", ui.AnswerNextMessageBox(IDOK));
        HWND h = WaitForMainDialog(ui);
        EXPECT_EQ(std::string((const char*)scanner->m_strProduct), ui.Text(h, IDC_MAIN_STATUS));
        ui.Click(h, IDC_MAIN_CLOSE);
    });
}

TEST_F(MainDialogTest, SelectorShowsTheStoredImageSensorTypes)
{
    // The same mapping as ImageSensorItemFromTypes: 0/0 is item 1, 2/2 is item 2, and any other
    // pair is item 0.
    const struct {
        int front, back, item;
    } cases[] = {{0, 0, 1}, {2, 2, 2}, {0, 2, 0}, {5, 5, 0}, {1, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.front << "/" << c.back);
        scanner->SetImageSensorTypes(c.front, c.back);
        RunMainDialog(RoleService, [&](UiDriver& ui) {
            HWND h = WaitForMainDialog(ui);
            EXPECT_EQ(c.item, ui.ComboSelection(h, IDC_MAIN_SENSOR_SELECTOR));
            ui.Click(h, IDC_MAIN_CLOSE);
        });
    }
}

TEST_F(MainDialogTest, AdminSelectorFollowsTheFirmwareVersion)
{
    const struct {
        const char* version;
        bool enabled;
    } cases[] = {{"1.06.999", false}, {"1.07.0", false}, {"1.07.001", true}, {"1.10.000", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        ASSERT_TRUE(emu.SetDeviceVersion(0, "Main Firmware", c.version));
        RunMainDialog(RoleAdmin, [&](UiDriver& ui) {
            HWND h = WaitForMainDialog(ui);
            EXPECT_EQ(c.enabled, ui.IsEnabled(ui.Control(h, IDC_MAIN_SENSOR_SELECTOR)));
            ui.Click(h, IDC_MAIN_CLOSE);
        });
    }
}

TEST_F(MainDialogTest, AdminChoiceWritesTheImageSensorTypes)
{
    // 5/5 is shown as item 0.
    scanner->SetImageSensorTypes(5, 5);
    RunMainDialog(RoleAdmin, [&](UiDriver& ui) {
        HWND h = WaitForMainDialog(ui);
        emu.ClearLog();
        // Item 0 writes back what was read.
        ui.SelectComboItem(h, IDC_MAIN_SENSOR_SELECTOR, 0);
        // Choosing item 0 makes exactly one page write, carrying 5/5 back. Item 2 then writes 2/2,
        // which the scanner still holds after the dialog closes.
        EXPECT_EQ(1u, PageWrites());
        ui.SelectComboItem(h, IDC_MAIN_SENSOR_SELECTOR, 2);
        ui.Click(h, IDC_MAIN_CLOSE);
    });
    // Starting from -1 shows up a read that sets nothing.
    int front = -1, back = -1;
    scanner->GetImageSensorTypes(front, back);
    EXPECT_EQ(2, front);
    EXPECT_EQ(2, back);

    RunMainDialog(RoleAdmin, [&](UiDriver& ui) {
        HWND h = WaitForMainDialog(ui);
        // Item 1 writes 0/0.
        ui.SelectComboItem(h, IDC_MAIN_SENSOR_SELECTOR, 1);
        ui.Click(h, IDC_MAIN_CLOSE);
    });
    scanner->GetImageSensorTypes(front, back);
    EXPECT_EQ(0, front);
    EXPECT_EQ(0, back);
}

TEST_F(MainDialogTest, AboutBoxFromTheButtonAndTheSystemMenu)
{
    RunMainDialog(RoleFirmLoader, [&](UiDriver& ui) {
        HWND h = WaitForMainDialog(ui);
        char text[128] = "";
        // The dialog adds the About item, with this text, to its system menu.
        GetMenuStringA(GetSystemMenu(h, FALSE), IDM_ABOUTBOX, text, (int)sizeof text, MF_BYCOMMAND);
        EXPECT_STREQ("&About Service Tool...", text);

        // Posted rather than sent: the About box runs modal inside the handling of this message,
        // so a send would not return until the box closed.
        PostMessageA(h, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
        HWND about = ui.WaitForWindow(IsAboutBox, "About box from the system menu");
        EXPECT_EQ("Service Tool for TX-K480II/K-480II 2.1.0.3", ui.Text(about, IDC_ABOUT_VERSION));
        ui.Click(about, IDOK);
        // Waits for the box to go, so that the second search does not find this same box.
        ui.WaitUntilClosed(about);

        ui.Click(h, IDC_MAIN_ABOUT);
        about = ui.WaitForWindow(IsAboutBox, "About box from the button");
        ui.Click(about, IDOK);
        ui.WaitUntilClosed(about);
        ui.Click(h, IDC_MAIN_CLOSE);
    });
}

TEST_F(MainDialogTest, InitializeSendsTheInitializeBlockForTheAdministrator)
{
    RunMainDialog(RoleAdmin, [&](UiDriver& ui) {
        HWND h = WaitForMainDialog(ui);
        emu.ClearLog();
        SendCommand(ui, h, IDC_MAIN_INITIALIZE);
        ui.Click(h, IDC_MAIN_CLOSE);
    });
    const auto cdbs = Cdbs();
    ASSERT_FALSE(cdbs.empty());
    // The first block to reach the device must be exactly this 10-byte block, and the emulator
    // counts one initialize.
    EXPECT_EQ(Bytes({0xFF, 0x00, 0xFC, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}), cdbs.front());
    EXPECT_EQ(1u, emu.GetInitializeCount());
}

TEST_F(MainDialogTest, CommandsOfOtherRolesAreRefusedEvenWhenSent)
{
    // Each role that may run neither Initialize nor the selector, RoleNone included.
    for (int role : {(int)RoleService, (int)RoleFirmLoader, (int)RoleNone}) {
        SCOPED_TRACE(role);
        // Each role starts from the same stored types, 0/0.
        scanner->SetImageSensorTypes(0, 0);
        emu.ClearLog();
        RunMainDialog(role, [&](UiDriver& ui) {
            HWND h = WaitForMainDialog(ui);
            // Cleared again once the dialog is up, since opening it reads the status from the
            // device.
            emu.ClearLog();
            SendCommand(ui, h, IDC_MAIN_INITIALIZE);
            SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_MAIN_SENSOR_SELECTOR, CBN_SELCHANGE),
                         (LPARAM)GetDlgItem(h, IDC_MAIN_SENSOR_SELECTOR));
            // A button the role does not have, as its accelerator would send
            // it (the service role has this one).
            if (role != RoleService)
                SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_MAIN_ALL_ADJUSTMENT, 1), 0);
            // One sync after all of the sends; after that, no command block may have been logged.
            ui.Sync();
            EXPECT_TRUE(Cdbs().empty()) << "a refused command reached the device";
            // Without a role the dialog shows no button at all.
            PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
        });
        // Counted over the whole run, closing included.
        EXPECT_EQ(0u, emu.GetInitializeCount());
    }
}

TEST_F(MainDialogTest, DestroyingTheDialogStoresTheSettings)
{
    // Nothing is stored before the run, and still nothing while the dialog is open: the setting is
    // written only when the dialog is destroyed.
    ASSERT_EQ(-1, StoredScannerSetting("XResolution"));
    scanner->m_Setting.wXResolution = 300;
    RunMainDialog(RoleService, [&](UiDriver& ui) {
        HWND h = WaitForMainDialog(ui);
        EXPECT_EQ(-1, StoredScannerSetting("XResolution"));
        ui.Click(h, IDC_MAIN_CLOSE);
    });
    EXPECT_EQ(300, StoredScannerSetting("XResolution"));
}

TEST_F(MainDialogTest, FirmLoadOpensTheFirmwareDialog)
{
    RunMainDialog(RoleFirmLoader, [&](UiDriver& ui) {
        HWND h = WaitForMainDialog(ui);
        ui.Click(h, IDC_MAIN_FIRM_LOAD);
        // The firmware dialog first asks for the file; giving none ends it
        // and the main dialog takes over again.
        HWND hAsk = ui.WaitForWindow([&](HWND w) { return w != h && !UiDriver::IsMessageBox(w); },
                                     "firmware dialog's file choice");
        // The window taken above is the first one that is neither the main dialog nor a message
        // box, and the main dialog lies disabled under it.
        EXPECT_FALSE(IsWindowEnabled(h));
        // A posted IDCANCEL cancels the file choice without needing its button.
        PostMessageA(hAsk, WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(ui.WaitFor([&] { return IsWindowEnabled(h) != FALSE; }, ui.Timeout()));
        ui.Click(h, IDC_MAIN_CLOSE);
    });
}
