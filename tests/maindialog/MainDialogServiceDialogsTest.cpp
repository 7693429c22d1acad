// The administrator's buttons of the service dialogs: each opens its dialog
// over the main dialog, and closing it refreshes nothing. Other roles do
// not get the dialogs by sending the commands.
#include "MainDialogFixture.h"

namespace {

// One service button: the caption of the dialog it opens, and the id of the control that closes
// that dialog, which differs from dialog to dialog.
struct ServiceButton {
    int button;
    const char* caption;
    int closeId;
};
const ServiceButton kButtons[] = {
    {IDC_MAIN_HARDWARE, "Hardware", IDCANCEL},
    {IDC_MAIN_SCANNER_CFG, "Scanner Configration", IDC_CFG_CLOSE},
    {IDC_MAIN_MANUAL_REGIST, "Manual Registration Adjustment", IDOK},
    {IDC_MAIN_SCALE_CONTROL, "Scaling Control", IDCANCEL},
    {IDC_MAIN_TEST, "Test", IDC_TEST_CLOSE},
};

} // namespace

TEST_F(MainDialogTest, ServiceDialogButtonsOpenTheirDialogsWithoutRefresh)
{
    for (const ServiceButton& b : kButtons) {
        SCOPED_TRACE(b.caption);
        RunMainDialog(RoleAdmin, [&](UiDriver& ui) {
            HWND h = WaitForMainDialog(ui);
            EXPECT_TRUE(ui.IsEnabled(ui.Control(h, b.button)));
            ui.Click(h, b.button);
            HWND hDlg = ui.WaitForDialog(b.caption);
            // A disabled owner shows that the dialog runs modal over the main dialog.
            EXPECT_FALSE(IsWindowEnabled(h));
            // Registration's dialog keeps its template's own font.
            if (b.button == IDC_MAIN_MANUAL_REGIST) {
                EXPECT_EQ("MS Shell Dlg", WindowFontFace(hDlg));
            }
            // Cleared after the dialog has opened, so only what its closing sends is checked.
            emu.ClearLog();
            ui.Click(hDlg, b.closeId);
            ASSERT_TRUE(ui.WaitFor([&] { return IsWindowEnabled(h) != FALSE; }, ui.Timeout()));
            ui.Sync();
            // An empty log means that closing sent no command block to the device.
            EXPECT_TRUE(Commands().empty());
            ui.Click(h, IDC_MAIN_CLOSE);
        });
    }
}

TEST_F(MainDialogTest, ServiceDialogCommandsOfOtherRolesOpenNothing)
{
    // Every button in the table, for each role that lacks them; each pair gets a fresh run of the
    // dialog.
    for (int role : {(int)RoleService, (int)RoleFirmLoader}) {
        for (const ServiceButton& b : kButtons) {
            SCOPED_TRACE(b.caption);
            RunMainDialog(role, [&](UiDriver& ui) {
                HWND h = WaitForMainDialog(ui);
                EXPECT_FALSE(ui.IsVisible(ui.Control(h, b.button)));
                emu.ClearLog();
                // Sent straight to the dialog, since the hidden button cannot be clicked.
                SendMessageA(h, WM_COMMAND, MAKEWPARAM(b.button, BN_CLICKED), (LPARAM)GetDlgItem(h, b.button));
                ui.Sync();
                // The main dialog is still enabled, so no modal dialog was opened.
                EXPECT_TRUE(IsWindowEnabled(h));
                EXPECT_TRUE(Commands().empty());
                ui.Click(h, IDC_MAIN_CLOSE);
            });
        }
    }
}
