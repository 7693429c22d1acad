// The main dialog of the service, administrator and firmware-loader roles,
// and every dialog it opens, each reached through the buttons a person
// presses, in each role that shows the way there.
#include "DeviceDialogFixture.h"
#include "ParvaneToolDlg.h"
#include "ReadableDialog.h"

#include <vector>

namespace {

// A button pressed on the dialog open so far, the caption of the dialog it
// opens (some show the application's name), and the button that closes
// that dialog again.
struct Step {
    // Control ID clicked on the topmost dialog opened so far.
    int button;
    // Caption waited for after the click; several dialogs share a caption such as "Dialog".
    const char* caption;
    // Control clicked on the opened dialog to close it again on the way back.
    int closeId;
};

// A dialog to read, the roles under which it is reached, and the clicks that reach it from the
// main dialog.
struct DialogCase {
    const char* name;
    // Each listed role runs the whole path in a fresh main dialog.
    std::vector<int> roles;
    std::vector<Step> path;  // empty: the main dialog itself
};

// Shared first steps for the cases whose dialogs open from Dcon Check, Test or Hardware.
const Step kDcon{IDC_MAIN_DCON_CHECK, "Dcon Check", IDC_DCON_CLOSE};
const Step kTest{IDC_MAIN_TEST, "Test", IDC_TEST_CLOSE};
const Step kHardware{IDC_MAIN_HARDWARE, "Hardware", IDCANCEL};
const Step kDump{IDC_HW_MEMORY, "Memory Dump", IDC_DUMP_CLOSE};

// Cases are independent: each one opens and closes its own main dialog, so their order does not
// matter.
const DialogCase kDialogs[] = {
    {"main dialog", {RoleService, RoleAdmin, RoleFirmLoader}, {}},
    {"About", {RoleService, RoleAdmin, RoleFirmLoader}, {{IDC_MAIN_ABOUT, "K480IITool", IDOK}}},
    {"Dcon Check", {RoleService, RoleAdmin}, {kDcon}},
    {"Feed Sensor Adjustment", {RoleAdmin}, {kDcon, {IDC_DCON_FEED_SENSOR, "Feed Sensor Adjustment", IDOK}}},
    {"AD Converter Moniter", {RoleAdmin}, {{IDC_MAIN_ADCON, "AD Converter Moniter", IDC_ADCON_CLOSE}}},
    {"Check Device", {RoleService, RoleAdmin}, {{IDC_MAIN_CHECK_DEVICE, "Check Device", IDC_CHECK_DEVICE_CLOSE}}},
    {"Counter", {RoleService, RoleAdmin}, {{IDC_MAIN_COUNTER, "Counter", IDCANCEL}}},
    {"Test", {RoleAdmin}, {kTest}},
    {"Temp Descriptor ID", {RoleAdmin}, {kTest, {IDC_TEST_TEMP_DESCRIPTOR, "Temp Descriptor ID", IDCANCEL}}},
    {"Regist Data", {RoleAdmin}, {kTest, {IDC_TEST_REGIST_DATA, "K480IITool", IDCANCEL}}},
    {"Dummy Scan Setting", {RoleAdmin}, {kTest, {IDC_TEST_DUMMY_SCAN, "Dialog", IDOK}}},
    {"Sleep Time Test", {RoleAdmin}, {kTest, {IDC_TEST_SLEEP, "Dialog", IDCANCEL}}},
    {"Brenik Setting", {RoleAdmin}, {{IDC_MAIN_TEST_SCAN, "Brenik Setting", IDCANCEL}}},
    {"CMOS Monitor", {RoleAdmin}, {{IDC_MAIN_CMOS_MONITOR, "K480IITool", IDCANCEL}}},
    {"Hardware", {RoleAdmin}, {kHardware}},
    {"Memory Dump", {RoleAdmin}, {kHardware, kDump}},
    {"Restore", {RoleAdmin}, {kHardware, kDump, {IDC_DUMP_SAVE, "Restore", IDCANCEL}}},
    {"Scanner Configration", {RoleAdmin}, {{IDC_MAIN_SCANNER_CFG, "Scanner Configration", IDC_CFG_CLOSE}}},
    {"Manual Registration Adjustment",
     {RoleAdmin},
     {{IDC_MAIN_MANUAL_REGIST, "Manual Registration Adjustment", IDOK}}},
    {"Scaling Control", {RoleAdmin}, {{IDC_MAIN_SCALE_CONTROL, "Scaling Control", IDCANCEL}}},
};

class MainDialogFitTest : public DeviceDialogTest {
protected:
    void SetUp() override
    {
        DeviceDialogTest::SetUp();
        // A fatal failure in the base setup leaves no scanner to start, so the steps below are
        // skipped.
        if (HasFatalFailure())
            return;
        // The scanner is started and given a serial number and a count before any dialog opens.
        scanner->StartScanner();
        scanner->SetSerialNumber("TX480II-0042");
        scanner->SetTotalCount(12345);
    }

    // The main dialog as start-up runs it: from its template with the
    // translated font.
    void RunMainDialog(int nRole, const std::function<void(UiDriver&, HWND)>& script)
    {
        // The role is set before the dialog is built, so the dialog is created and run under it.
        AfxSetUserRole(nRole);
        CParvaneToolDlg dlg;
        RunTranslatedDialog(dlg, CParvaneToolDlg::IDD,
                            [&](UiDriver& ui) {
                                // Waits for the window holding IDC_MAIN_STATUS to be enabled
                                // before the script clicks anything.
                                HWND hMain = ui.WaitForWindow(
                                    [](HWND h) { return GetDlgItem(h, IDC_MAIN_STATUS) && IsWindowEnabled(h); },
                                    "main dialog");
                                script(ui, hMain);
                                // The script must leave only the main dialog open, because this
                                // click closes it last.
                                ui.Click(hMain, IDC_MAIN_CLOSE);
                            },
                            30000);
    }
};

} // namespace

TEST_F(MainDialogFitTest, EveryDialogOfEachRoleShowsItsTextsWholeAndOpensCentred)
{
    for (const DialogCase& c : kDialogs) {
        for (int nRole : c.roles) {
            // Trace label naming the case and its role, since one case runs once per role.
            const std::string what = std::string(c.name) + " (" + GetUserRoleName(nRole) + ")";
            SCOPED_TRACE(what);
            RunMainDialog(nRole, [&](UiDriver& ui, HWND hMain) {
                // `open[0]` is the main dialog and `open[i]` is the dialog opened by `path[i-1]`,
                // so a path of n steps leaves n+1 windows.
                std::vector<HWND> open{hMain};
                for (const Step& s : c.path) {
                    ui.Click(open.back(), s.button);
                    open.push_back(ui.WaitForDialog(s.caption));
                }
                // Lets the last dialog finish laying out its texts before they are measured.
                ui.Sync();
                ExpectReadable(open.back(), what);
                // Closes from the innermost dialog out. For Restore, i=3 clicks IDCANCEL on
                // Restore, then IDC_DUMP_CLOSE, then IDCANCEL on Hardware. `open[0]` is left for
                // RunMainDialog.
                for (size_t i = c.path.size(); i > 0; --i) {
                    ui.Click(open[i], c.path[i - 1].closeId);
                    // Waiting here means the next click goes to the parent only after its child
                    // has gone.
                    ui.WaitUntilClosed(open[i]);
                }
            });
        }
    }
}

