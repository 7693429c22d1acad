// The boxes the service commands show while they work (the firmware load,
// the test scan, the adjustment runner, the wait boxes) and the Mecha
// panel. Each is opened as its role opens it and held open where a person
// would read it: a device fault stops the work, and the box stays up under
// its message (or, for the scan, with its error text). Every text a box
// shows on the way is read as it is set.
#include "AdjustCommandFixture.h"
#include "DeviceDialogFixture.h"
#include "FactoryWaitDeviceDlg.h"
#include "MotorDlg.h"
#include "ReadableDialog.h"
#include "SRecordLines.h"
#include "SenseCodes.h"
#include "WaitDeviceArrival.h"

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

const char kConnecting[] = "Connecting. Please wait...";

class ServiceBoxFit : public AdjustCommandTest {
protected:
    void TearDown() override
    {
        CWaitDeviceArrival::SetDeviceNotificationFunctions(nullptr, nullptr);
        if (emu.Load())
            emu.HoldAway(FALSE);
        AdjustCommandTest::TearDown();
    }

    // Runs the command and answers its message boxes until it has ended;
    // at the first box, the window the box belongs to (the box that stays
    // up under it) is read.
    void RunHeld(UiDriver& ui, HWND hMain, const std::function<void()>& start, const std::function<HWND()>& held,
                 const std::string& what)
    {
        bool read = false;
        RunStarted(ui, hMain, start, [&](const std::string&) {
            if (read)
                return;
            read = true;
            HWND h = held();
            EXPECT_NE(hMain, h) << what << ": the message belongs to the main dialog";
            ExpectReadable(h, what);
        });
        EXPECT_TRUE(read) << what << ": no message held the box open";
    }

    // The window a message box of the process belongs to.
    static HWND OwnerOfTheMessage()
    {
        HWND hBox = FindProcessMessageBox();
        return hBox ? ::GetWindow(hBox, GW_OWNER) : nullptr;
    }

    // A firmware image of one kilobyte at the start of the first main
    // region, in the temporary folder.
    std::string WriteSmallImage()
    {
        std::vector<std::string> lines{RecordLine('0', 2, 0, {'f', 'i', 't'})};
        for (DWORD at = 0; at < 1024; at += 32)
            lines.push_back(RecordLine('3', 4, 0x10000000 + at, std::vector<BYTE>(32, (BYTE)(at / 32))));
        lines.push_back(RecordLine('7', 4, 0x10000000));
        const std::string path = m_temp.Path() + "\\fit.mot";
        std::ofstream(path, std::ios::binary) << JoinLines(lines, "\r\n");
        return path;
    }
};

// The system's file dialog, whose caption is in the system's language: the
// dialog with a file-name field (cmb13 or edt1). Its offer is confirmed.
void ConfirmFileDialog(UiDriver& ui)
{
    HWND hFile = ui.WaitForWindow(
        [](HWND h) { return ::IsWindowEnabled(h) && (::GetDlgItem(h, 0x47C) || ::GetDlgItem(h, 0x480)); },
        "file dialog");
    ui.Click(hFile, IDOK);
    ui.WaitUntilClosed(hFile);
}

// A top-level window of the dialogs' thread with this caption, also while a
// message box disables it.
HWND WindowCaptioned(UiDriver& ui, const std::string& caption)
{
    return ui.WaitForWindow([&](HWND h) { return ui.Caption(h) == caption; }, caption);
}

} // namespace

// The administrator's load, which also shows "&Auto Reset": read once the
// blocks are written and the first read back fails.
TEST_F(ServiceBoxFit, FirmLoadShowsItsProgressWhole)
{
    ASSERT_TRUE(m_app->WriteProfileString("Firm Load", "LastFile", WriteSmallImage().c_str()));
    ShownTextFit shown;
    RunWithRole(RoleAdmin, [&](UiDriver& ui, HWND h) {
        emu.InjectSense(0x2E, SENSE_UNRECOVERED_READ_ERROR, 1);
        ui.Click(h, IDC_MAIN_FIRM_LOAD);
        ConfirmFileDialog(ui);
        RunHeld(ui, h, [] {}, [&] { return WindowCaptioned(ui, "Firm Load"); }, "Firm Load");
    });
    ExpectShownTextsFit(shown, "Compare data...", "Firm Load");
}

// "TestScan2" of the test-scan settings: the scan cannot start, and the box
// stays up with the device's text until "&Close".
TEST_F(ServiceBoxFit, ScanningShowsItsTextsWholeAndOpensCentred)
{
    ASSERT_TRUE(m_app->WriteProfileString("", "BrenikFile", (m_temp.Path() + "\\page.bmp").c_str()));
    ShownTextFit shown;
    RunWithRole(RoleAdmin, [&](UiDriver& ui, HWND h) {
        ui.Click(h, IDC_MAIN_TEST_SCAN);
        HWND hSetting = ui.WaitForDialog("Brenik Setting");
        ui.SelectComboItem(hSetting, IDC_BRENIK_RESOLUTION, "100");
        ui.SelectComboItem(hSetting, IDC_BRENIK_SIDE, "Simplex");
        ui.Click(hSetting, IDC_BRENIK_COLOR);
        ui.Click(hSetting, IDC_BRENIK_OPTION_NONE);
        emu.InjectSense(0x1B, SENSE_INTERNAL_FAILURE, 1);
        ui.Click(hSetting, IDC_BRENIK_TEST_SCAN2);
        ConfirmFileDialog(ui);
        HWND hScan = ui.WaitForDialog("Scanning...");
        if (!ui.WaitFor([&] { return ui.IsEnabled(ui.Control(hScan, IDC_SCANNING_CLOSE)); }, ui.Timeout()))
            throw UiStepFailed("the scan did not end");
        ExpectReadable(hScan, "Scanning");
        ui.Click(hScan, IDC_SCANNING_CLOSE);
        ui.WaitUntilClosed(hScan);
        ui.Click(hSetting, IDCANCEL);
        ui.WaitUntilClosed(hSetting);
        WaitForCommandEnd(ui, h);
    });
    ExpectShownTextsFit(shown, "Simplex", "Scanning");
}

// The adjustment runner and the wait box as the service role meets them:
// numbered while "&All Adjustment" runs, plain for a single command.
TEST_F(ServiceBoxFit, AdjustmentRunnerAndWaitBoxShowTheirTextsWhole)
{
    const struct {
        const char* what;
        int command;
        std::function<void()> fault;
        const char* shown;
    } cases[] = {
        {"wait box, All Adjustment's first step", IDC_MAIN_ALL_ADJUSTMENT,
         [&] {
             scanner->m_Settings.m_SensorAdjustInitialValue = 0;
             emu.InjectSense(EMU_VENDOR_COMMAND(0xAF), SENSE_INVALID_FIELD_IN_CDB, 1);
         },
         "No.1\n\nRegistSensorAdjustment"},
        {"runner, All Adjustment's second step", IDC_MAIN_ALL_ADJUSTMENT,
         [&] { emu.InjectSense(0x1B, SENSE_INTERNAL_FAILURE, 1); }, "No.2\n\nCheck Sensor Connected..."},
        {"wait box of the light guide", IDC_MAIN_LIGHT_ADJUSTMENT, [&] { emu.SetFeederSheets(0); },
         "Wait!\nA minute to complete for Light Adjustment."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShownTextFit shown;
        RunWithRole(RoleService, [&](UiDriver& ui, HWND h) {
            c.fault();
            RunHeld(ui, h, [&] { ui.Click(h, c.command); }, OwnerOfTheMessage, c.what);
        });
        ExpectShownTextsFit(shown, c.shown, c.what);
        emu.ClearFaults();
        emu.SetFeederSheets(10);
    }
}

// The box after a firmware load or a reset, with its attention text. The
// scanner stays away after the reselect. Once the box offers Cancel (after
// a second) the scanner is announced as back while it is not: the probe
// fails and the box adds its connecting line (without the announcement it
// probes after twelve seconds, with the same result).
TEST_F(ServiceBoxFit, DeviceArrivalWaitShowsItsTextsWholeWhileTheScannerStaysAway)
{
    ASSERT_NE(nullptr, emu.RegisterArrivalWindow) << "the stand-in announces no arrivals";
    CWaitDeviceArrival::SetDeviceNotificationFunctions(
        reinterpret_cast<PFN_REGISTERDEVICENOTIFICATIONA>(emu.RegisterArrivalWindow),
        reinterpret_cast<PFN_UNREGISTERDEVICENOTIFICATION>(emu.UnregisterArrivalWindow));
    ASSERT_TRUE(m_app->WriteProfileInt("General", "DeviceWaitCancelAfter", 1));
    emu.HoldAway(TRUE);
    ShownTextFit shown;
    CWaitDeviceArrival dlg;
    dlg.m_nMode = CWaitDeviceArrival::ModeReselect;
    RunModalScript([&] { return dlg.DoModal(); },
                   [&](UiDriver& ui) {
                       HWND h = ui.WaitForAnyDialog();
                       HWND hCancel = ui.Control(h, IDCANCEL);
                       if (!ui.WaitFor([&] { return ui.IsVisible(hCancel); }, 60000))
                           throw UiStepFailed("no Cancel");
                       emu.SetPresent(TRUE);
                       emu.SetPresent(FALSE);
                       if (!ui.WaitFor([&] { return ui.Text(h, IDC_WAIT_TEXT).find(kConnecting) != std::string::npos; },
                                       60000))
                           throw UiStepFailed("no failed probe");
                       ExpectReadable(h, "device-arrival wait");
                       ui.Click(hCancel);
                   },
                   90000);
    ExpectShownTextsFit(shown, kConnecting, "device-arrival wait");
}

using ScannerBoxFit = DeviceDialogTest;

// The "Factory Mode" wait of the supplier and factory roles.
TEST_F(ScannerBoxFit, FactoryModeWaitShowsItsTextsWholeAndOpensCentred)
{
    const std::vector<CString> names{CString("TARVO NO SUCH SCANNER")};
    const std::vector<WORD> ids = GetReconnectProductIds();
    CFactoryWaitDeviceDlg dlg(nullptr, names, &ids);
    RunModalScript([&] { return dlg.DoModal(); },
                   [&](UiDriver& ui) {
                       HWND h = ui.WaitForDialog("Factory Mode");
                       ExpectReadable(h, "Factory Mode wait");
                       ui.Click(h, IDCANCEL);
                   });
}

// "Mecha" with every part stopped, then with every part running and the
// jog speed at the top of its bar: each button names the next action.
TEST_F(ScannerBoxFit, MechaShowsItsTextsWholeEitherWayItsButtonsRead)
{
    ShownTextFit shown;
    CMotorDlg dlg;
    RunTranslatedDialog(dlg, CMotorDlg::IDD, [&](UiDriver& ui) {
        HWND h = ui.WaitForDialog("Mecha");
        ExpectReadable(h, "Mecha, stopped");
        for (int id : {IDC_MOTOR_MAIN_START, IDC_MOTOR_FLAPPER, IDC_MOTOR_SHUTTER, IDC_MOTOR_CLUTCH})
            ui.Click(h, id);
        // The speed shown is the bar's position before each move.
        HWND hBar = ui.Control(h, IDC_MOTOR_JOG_BAR);
        ::SendMessageA(h, WM_HSCROLL, MAKEWPARAM(SB_BOTTOM, 0), (LPARAM)hBar);
        ::SendMessageA(h, WM_HSCROLL, MAKEWPARAM(SB_LINELEFT, 0), (LPARAM)hBar);
        ui.Sync();
        EXPECT_EQ("2000", ui.Text(h, IDC_MOTOR_JOG_SPEED));
        ExpectReadable(h, "Mecha, running");
        ui.Click(h, IDCANCEL);
    });
    ExpectShownTextsFit(shown, "Cl&utch Off", "Mecha");
}
