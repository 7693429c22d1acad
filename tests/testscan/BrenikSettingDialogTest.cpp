// The test-scan settings dialog through its real window on the emulated
// scanner: what it shows of the setting block, the choice it gathers, the
// adjustment runs, and both test scans with their files read back by
// tiffinfo and ImageMagick.
#include "BrenikSettingDlg.h"
#include "SenseCodes.h"
#include "CFileDialog.h"
#include "FileHelpers.h"
#include "PrivateTempFolder.h"
#include "ScanningDlg.h"
#include "WorkFolderFixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The title of the dialog's template; Run hands a window to a script only once a window with this
// caption has appeared.
const char kCaption[] = "Brenik Setting";
const int kDpi = 100;
// The width the test scans must produce at kDpi, scaled in integer arithmetic from 5104 pixels at
// 600 dpi: 5104 * 100 = 510400, and 510400 / 600 = 850 with the remainder dropped.
const int kPixels = 5104 * kDpi / 600;

class BrenikSettingDialogTest : public WorkFolderTest {
protected:
    BrenikSettingDialogTest() : WorkFolderTest("txbrenik") {}

    void SetUp() override
    {
        WorkFolderTest::SetUp();
        // If the base fixture's setup failed fatally, the scanner and folder used below may not be
        // there, so setup stops here.
        if (HasFatalFailure())
            return;
        // Removes files an earlier test may have left, so the Exists and INVALID_FILE_ATTRIBUTES
        // checks only see files this test wrote; deleting a file that is not there just fails
        // quietly.
        for (const char* f : {"scan.tif", "page.bmp", "shading.bmp", "nama.bmp", "temaeshiro.txt", "whtie.txt"})
            DeleteFileA(folder.Win(f).c_str());
        // Every test starts from this block; the cases below change single fields and compare
        // against these values, e.g. a 300 resolution that gathering must replace with the chosen
        // one.
        tagSETTING& s = scanner->m_Setting;
        s.nComposition = 5;
        s.wImageType = 3;
        s.wXResolution = s.wYResolution = 300;
        s.bySensorMode = 16;
        s.bDuplex = 0;
    }

    // The "BrenikFile" setting, read from the application's own key.
    std::string BrenikFile() const
    {
        char value[MAX_PATH * 2] = "";
        DWORD size = sizeof value;
        // Reads the registry directly rather than through the application, so a test sees what was
        // really stored.
        const std::string key = "Software\\" + m_key + "\\K480IITool";
        if (RegGetValueA(HKEY_CURRENT_USER, key.c_str(), "BrenikFile", RRF_RT_REG_SZ, nullptr, value, &size) !=
            ERROR_SUCCESS)
            return "<none>";
        return value;
    }
    // An ASSERT in a void helper only returns from the helper; the calling test goes on after the
    // failure is recorded.
    void PutBrenikFile(const std::string& path) { ASSERT_TRUE(m_app->WriteProfileString("", "BrenikFile", path.c_str())); }

    INT_PTR Run(CBrenikSettingDlg& dlg, const std::function<void(UiDriver&, HWND)>& script, DWORD timeoutMs = 20000)
    {
        // The dialog, its runner, message boxes and Save As box belong to this thread; IsOpen
        // enumerates its windows, and the scripts depend on it being set before they run.
        m_uiThread = GetCurrentThreadId();
        // timeoutMs bounds the whole run; the scanning tests pass longer limits.
        return RunTranslatedDialog(
            dlg, CBrenikSettingDlg::IDD, [&](UiDriver& ui) { script(ui, ui.WaitForDialog(kCaption)); }, timeoutMs);
    }
    // For tests that do not need to inspect the dialog object after it has closed.
    INT_PTR Run(const std::function<void(UiDriver&, HWND)>& script, DWORD timeoutMs = 20000)
    {
        CBrenikSettingDlg dlg;
        return Run(dlg, script, timeoutMs);
    }

    // Leaves a list without a selection.
    static void ClearSelection(UiDriver& ui, HWND h, int id)
    {
        // CB_SETCURSEL sends no selection notification, so the dialog only learns of the cleared
        // list when it reads the list later, on OK or a button.
        SendMessageA(ui.Control(h, id), CB_SETCURSEL, (WPARAM)-1, 0);
    }
    // Confirms the "Save As" box as it opens.
    static void ConfirmSaveAs(UiDriver& ui)
    {
        // Accepts whatever name the box opened with, which the chooser test shows is the stored
        // BrenikFile path.
        HWND hFile = ui.WaitForDialog("Save As");
        ui.Click(hFile, IDOK);
        ui.WaitUntilClosed(hFile);
    }
    // Names another file in the "Save As" box and confirms it.
    static void SaveAsNamed(UiDriver& ui, const std::string& path)
    {
        HWND hFile = ui.WaitForDialog("Save As");
        // The name field: a combo box (cmb13) or an edit (edt1).
        HWND hName = GetDlgItem(hFile, 0x47C);
        if (!hName)
            hName = GetDlgItem(hFile, 0x480);
        if (!hName)
            throw UiStepFailed("no file-name field in the Save As box");
        // Replacing the proposed name makes the box return this path instead of the stored one.
        SendMessageA(hName, WM_SETTEXT, 0, (LPARAM)path.c_str());
        ui.Click(hFile, IDOK);
        ui.WaitUntilClosed(hFile);
    }
    // A visible window of the dialog's thread with this caption.
    bool IsOpen(UiDriver&, const char* caption) const
    {
        // The state travels through LPARAM because the callback must be a capture-less lambda to
        // convert to a WNDENUMPROC.
        struct Find {
            const char* caption;
            bool found;
        } find = {caption, false};
        // Only the thread's top-level windows are visited, so this finds dialogs and message boxes
        // but not controls.
        EnumThreadWindows(
            m_uiThread,
            [](HWND w, LPARAM p) {
                Find* f = reinterpret_cast<Find*>(p);
                // Longer captions are cut at 63 characters and then cannot match; the captions
                // used here are short.
                char text[64] = {};
                GetWindowTextA(w, text, sizeof text);
                if (IsWindowVisible(w) && strcmp(text, f->caption) == 0)
                    f->found = true;
                // Keeps enumerating after a match; the result is the same either way.
                return TRUE;
            },
            (LPARAM)&find);
        return find.found;
    }

    // Any attributes count, so a directory with that name would count as well.
    static bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
    // Counts logged commands with opcode 0x1B; the tests treat each one as a scan pass, e.g. three
    // for the connect check.
    size_t Scans() const { return CountOpcode(0x1B); }

    PrivateTempFolder m_temp{"TxBrenik"};
    DWORD m_uiThread = 0;
};

} // namespace

// Each row sets four fields of the block and gives what the dialog must show. A resolution not in
// the list shows the first entry: 150 shows "100". A sensor mode of 32 shows "Simplex" with the
// side list disabled even when the duplex field is 1.
TEST_F(BrenikSettingDialogTest, ShowsTheSettingBlock)
{
    const struct {
        int composition;
        WORD xResolution;
        BYTE sensorMode;
        int duplex;
        bool colour;
        const char* resolution;
        const char* side;
        bool sideEnabled;
    } cases[] = {
        {5, 300, 16, 1, true, "300", "Duplex", true},   {2, 150, 16, 0, false, "100", "Simplex", true},
        {5, 200, 16, 0, true, "200", "Simplex", true},  {3, 600, 16, 1, false, "600", "Duplex", true},
        {5, 600, 32, 1, true, "600", "Simplex", false}, {2, 100, 32, 0, false, "100", "Simplex", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.composition << " " << c.xResolution << " " << (int)c.sensorMode);
        tagSETTING& s = scanner->m_Setting;
        s.nComposition = c.composition;
        s.wXResolution = c.xResolution;
        s.bySensorMode = c.sensorMode;
        s.bDuplex = c.duplex;
        // A byte copy taken before the dialog runs, so the memcmp after Cancel proves that no
        // field changed, not just the ones set here.
        const tagSETTING before = s;
        CBrenikSettingDlg dlg;
        const INT_PTR r = Run(dlg, [&](UiDriver& ui, HWND h) {
            EXPECT_EQ(c.colour, ui.IsChecked(h, IDC_BRENIK_COLOR));
            EXPECT_EQ(!c.colour, ui.IsChecked(h, IDC_BRENIK_GRAY));
            EXPECT_EQ((std::vector<std::string>{"100", "200", "300", "600"}),
                      ui.ComboItems(h, IDC_BRENIK_RESOLUTION));
            EXPECT_EQ((std::vector<std::string>{"Duplex", "Simplex"}), ui.ComboItems(h, IDC_BRENIK_SIDE));
            EXPECT_EQ(c.resolution, ui.ComboSelectionText(h, IDC_BRENIK_RESOLUTION));
            EXPECT_EQ(c.side, ui.ComboSelectionText(h, IDC_BRENIK_SIDE));
            EXPECT_EQ(c.sideEnabled, ui.IsEnabled(ui.Control(h, IDC_BRENIK_SIDE)));
            EXPECT_TRUE(ui.IsChecked(h, IDC_BRENIK_OPTION_NONE));
            for (int id : {IDC_BRENIK_OPTION_SHADING, IDC_BRENIK_OPTION_SHADING_ONLY, IDC_BRENIK_OPTION_HSOT,
                           IDC_BRENIK_OPTION_DULVAN})
                EXPECT_FALSE(ui.IsChecked(h, id)) << id;
            ui.Click(h, IDCANCEL);
        });
        EXPECT_EQ(IDCANCEL, r);
        // m_nColor is filled from the block when the dialog opens (0 colour, 1 gray) and stays
        // filled after Cancel.
        EXPECT_EQ(c.colour ? 0 : 1, dlg.m_nColor);
        EXPECT_EQ(0, memcmp(&before, &s, sizeof before)) << "Cancel leaves the block as it was";
        // Opening and cancelling the dialog sends nothing to the scanner.
        EXPECT_TRUE(Commands().empty());
    }
}

TEST_F(BrenikSettingDialogTest, OKGathersTheChoiceIntoTheBlock)
{
    const struct {
        const char* what;
        // An index into the sorted list: 1 is "200", 0 is "100". With no selection the gathered
        // resolution becomes 600, as the second row expects.
        int resolutionEntry;  // -1: none selected
        bool gray;
        const char* side;
        WORD xResolution;
        int composition;
        WORD imageType;
        int duplex;
    } cases[] = {
        {"200 colour duplex", 1, false, "Duplex", 200, 5, 3, 1},
        {"no resolution gray simplex", -1, true, "Simplex", 600, 2, 1, 0},
        {"100 gray duplex", 0, true, "Duplex", 100, 2, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tagSETTING& s = scanner->m_Setting;
        s.wXResolution = 300;
        s.wYResolution = 150;
        // Sets every colour option to 3 so the checks below can tell which ones OK resets to 0
        // (the three front ones) and which it keeps (drop-back).
        memset(s.byColorOption, 3, sizeof s.byColorOption);
        CBrenikSettingDlg dlg;
        const INT_PTR r = Run(dlg, [&](UiDriver& ui, HWND h) {
            if (c.resolutionEntry < 0)
                ClearSelection(ui, h, IDC_BRENIK_RESOLUTION);
            else
                ui.SelectComboItem(h, IDC_BRENIK_RESOLUTION, c.resolutionEntry);
            ui.Click(h, c.gray ? IDC_BRENIK_GRAY : IDC_BRENIK_COLOR);
            ui.SelectComboItem(h, IDC_BRENIK_SIDE, c.side);
            ui.Click(h, IDOK);
            ui.WaitUntilClosed(h);
        });
        EXPECT_EQ(IDOK, r);
        EXPECT_EQ(c.xResolution, s.wXResolution);
        // The Y resolution is set to 150 above and OK leaves it alone; only the X resolution
        // follows the list.
        EXPECT_EQ(150, s.wYResolution);
        EXPECT_EQ(c.composition, s.nComposition);
        EXPECT_EQ(c.imageType, s.wImageType);
        EXPECT_EQ(c.duplex, s.bDuplex);
        // The sensor mode reads 16 after OK in each case.
        EXPECT_EQ(16, s.bySensorMode);
        EXPECT_EQ(0, s.byColorOption[COLOROPT_DROPFRONT]);
        EXPECT_EQ(0, s.byColorOption[COLOROPT_EMPHFRONT]);
        EXPECT_EQ(0, s.byColorOption[COLOROPT_EMBOSSFRONT]);
        EXPECT_EQ(3, s.byColorOption[COLOROPT_DROPBACK]);
        EXPECT_EQ(c.duplex, dlg.m_bDuplex);
        EXPECT_EQ(c.imageType, dlg.m_nImageType);
        EXPECT_TRUE(Commands().empty());
    }
}

// With sensor mode 32 and duplex on, the side shows "Simplex" and is disabled; OK then writes 16
// and 0, so the block leaves that mode.
TEST_F(BrenikSettingDialogTest, InterleavedSensorModeGathersSixteenAndSimplex)
{
    tagSETTING& s = scanner->m_Setting;
    s.bySensorMode = 32;
    s.bDuplex = 1;
    Run([&](UiDriver& ui, HWND h) {
        EXPECT_EQ("Simplex", ui.ComboSelectionText(h, IDC_BRENIK_SIDE));
        EXPECT_FALSE(ui.IsEnabled(ui.Control(h, IDC_BRENIK_SIDE)));
        ui.Click(h, IDOK);
    });
    EXPECT_EQ(16, s.bySensorMode);
    EXPECT_EQ(0, s.bDuplex);
}

TEST_F(BrenikSettingDialogTest, AcceptedResolutionRereadsTheColourRadio)
{
    CBrenikSettingDlg dlg;
    Run(dlg, [&](UiDriver& ui, HWND h) {
        ui.Click(h, IDC_BRENIK_GRAY);
        // Lets the radio click be handled before m_nColor is read, so the 0 really means the click
        // alone changed nothing.
        ui.Sync();
        EXPECT_EQ(0, dlg.m_nColor) << "a radio alone is not read";
        // Sends the notification the combo would send on accepting a selection. Its handler reads
        // the radios into the members, so gray now gives m_nColor 1. SendMessageA waits until the
        // handler has run.
        SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_BRENIK_RESOLUTION, CBN_SELENDOK),
                     (LPARAM)ui.Control(h, IDC_BRENIK_RESOLUTION));
        EXPECT_EQ(1, dlg.m_nColor);
        ui.Click(h, IDCANCEL);
    });
    // The Cancel that follows keeps the block's setup values, so the notification handler did not
    // write them.
    EXPECT_EQ(300, scanner->m_Setting.wXResolution);
    EXPECT_EQ(5, scanner->m_Setting.nComposition);
}

TEST_F(BrenikSettingDialogTest, AdjustmentButtonsRunTheRunnerAfterGatheringExceptConnectCheck)
{
    // Every command fails: each routine ends at once with the device's
    // error, which the runner shows.
    const struct {
        int id;
        bool gathers;
    } cases[] = {{IDC_BRENIK_ALL_ADJUST, true},    {IDC_BRENIK_LIGHT_ADJUST, true},
                 {IDC_BRENIK_ANAPRO_ADJUST, true}, {IDC_BRENIK_SHADING_ADJUST, true},
                 {IDC_BRENIK_CONNECT_CHECK, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        tagSETTING& s = scanner->m_Setting;
        // Sensor mode 32 and resolution 300 are set again for every row, so each row starts from
        // the same block.
        s.bySensorMode = 32;
        s.wXResolution = 300;
        Run(
            [&](UiDriver& ui, HWND h) {
                ui.SelectComboItem(h, IDC_BRENIK_RESOLUTION, "200");
                // Every opcode fails with not-ready for the next 100000 commands, so each routine
                // stops at its first command, whatever it sends.
                emu.InjectSense(EMU_ANY_OPCODE, SENSE_NOT_READY, 100000);
                ui.Click(h, c.id);
                HWND box = ui.WaitForMessageBox();
                EXPECT_TRUE(IsOpen(ui, "Adjustment")) << "the runner shows the error";
                EXPECT_FALSE(ui.MessageBoxText(box).empty());
                ui.AnswerMessageBox(box, IDOK);
                // Waits for the runner window to close before the dialog is used again.
                ui.WaitFor([&] { return !IsOpen(ui, "Adjustment"); }, ui.Timeout());
                // Clears the fault so the Cancel and the next row run without injected errors.
                emu.ClearFaults();
                ui.Click(h, IDCANCEL);
            },
            60000);
        EXPECT_LT(0u, Commands().size());
        // The four adjustment buttons gather first, so the chosen 200 reaches the block; the
        // connect check does not gather and keeps the 300 from the setup.
        EXPECT_EQ(c.gathers ? 200 : 300, s.wXResolution);
    }
}

TEST_F(BrenikSettingDialogTest, ConnectCheckRunsTheSensorCheckInTheRunner)
{
    Run(
        [&](UiDriver& ui, HWND h) {
            ui.Click(h, IDC_BRENIK_CONNECT_CHECK);
            // The runner is done once its window is gone and the dialog is enabled again.
            ui.WaitFor([&] { return !IsOpen(ui, "Adjustment") && IsWindowEnabled(h); }, 60000);
            ui.Click(h, IDCANCEL);
        },
        90000);
    // The type pass and one pass per side.
    EXPECT_EQ(3u, Scans());
}

TEST_F(BrenikSettingDialogTest, TestScanWithDuplexStartsNothing)
{
    PutBrenikFile(folder.Win("scan.tif"));
    Run([&](UiDriver& ui, HWND h) {
        ui.SelectComboItem(h, IDC_BRENIK_SIDE, "Duplex");
        ui.Click(h, IDC_BRENIK_TEST_SCAN);
        // The refusal comes before any file dialog or scan command.
        EXPECT_EQ("Duplex is not support", ui.AnswerNextMessageBox(IDOK));
        ui.Click(h, IDCANCEL);
    });
    EXPECT_TRUE(Commands().empty());
    // Gathering happens before the check, so the chosen duplex has reached the block even though
    // nothing was scanned.
    EXPECT_EQ(1, scanner->m_Setting.bDuplex) << "gathered before the refusal";
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(folder.Win("scan.tif").c_str()));
}

TEST_F(BrenikSettingDialogTest, TestScanWritesTheRawTiffIntoTheChosenFile)
{
    // A scan length of 4 is what makes tiffinfo report an image length of 4.
    ASSERT_TRUE(m_app->WriteProfileInt("Scanner", "Scan Length", 4));
    // Pattern readout stays on only for this scan and is switched off again before the file is
    // checked.
    emu.SetReadoutPattern(TRUE);
    std::vector<EmuSheet> sheets(4, EmuSheet{EMU_SHEET_PATTERN, 0});
    ASSERT_TRUE(emu.SetSheets(sheets.data(), (DWORD)sheets.size()));
    const std::string path = folder.Win("scan.tif");
    PutBrenikFile(path);
    Run(
        [&](UiDriver& ui, HWND h) {
            ui.SelectComboItem(h, IDC_BRENIK_RESOLUTION, "100");
            ui.Click(h, IDC_BRENIK_GRAY);
            ui.SelectComboItem(h, IDC_BRENIK_SIDE, "Simplex");
            ui.Click(h, IDC_BRENIK_TEST_SCAN);
            ConfirmSaveAs(ui);
            // Each of these must hold: the file exists, the runner is closed and the dialog is
            // enabled again.
            ui.WaitFor([&] { return Exists(path) && !IsOpen(ui, "Adjustment") && IsWindowEnabled(h); }, 60000);
            ui.Click(h, IDCANCEL);
        },
        90000);
    emu.SetReadoutPattern(FALSE);
    EXPECT_EQ(path, BrenikFile());
    // For gray at 100 dpi the file must be kPixels (850) wide, 4 lines long, with one 16-bit
    // sample per pixel.
    HostToolResult info = RunHostTool("tiffinfo " + folder.Unix("scan.tif"));
    ASSERT_TRUE(info.started);
    EXPECT_NE(std::string::npos,
              info.output.find("Image Width: " + std::to_string(kPixels) + " Image Length: 4"))
        << info.output;
    EXPECT_NE(std::string::npos, info.output.find("Samples/Pixel: 1")) << info.output;
    EXPECT_NE(std::string::npos, info.output.find("Bits/Sample: 16")) << info.output;
}

TEST_F(BrenikSettingDialogTest, TestScanDeviceErrorIsShownAfterTheRunnerClosed)
{
    std::vector<EmuSheet> sheets(4, EmuSheet{EMU_SHEET_PATTERN, 0});
    ASSERT_TRUE(emu.SetSheets(sheets.data(), (DWORD)sheets.size()));
    PutBrenikFile(folder.Win("scan.tif"));
    Run(
        [&](UiDriver& ui, HWND h) {
            ui.SelectComboItem(h, IDC_BRENIK_SIDE, "Simplex");
            // Only the first 0x1B command fails with cover-open (count 1), so the scan stops at
            // once.
            emu.InjectSense(0x1B, SENSE_COVER_OPEN, 1);
            ui.Click(h, IDC_BRENIK_TEST_SCAN);
            ConfirmSaveAs(ui);
            HWND box = ui.WaitForMessageBox();
            EXPECT_FALSE(IsOpen(ui, "Adjustment"));
            // The error box is owned by the dialog and appears after the runner has closed, not
            // inside it.
            EXPECT_EQ(h, GetWindow(box, GW_OWNER));
            EXPECT_FALSE(ui.MessageBoxText(box).empty());
            ui.AnswerMessageBox(box, IDOK);
            ui.Click(h, IDCANCEL);
        },
        90000);
    // Exactly one scan command was sent: the one that failed.
    EXPECT_EQ(1u, Scans());
}

TEST_F(BrenikSettingDialogTest, CancelledFileChoiceScansNothingAndKeepsTheSetting)
{
    PutBrenikFile(folder.Win("old.tif"));
    // Both buttons go through the same file choice; cancelling it must start neither the runner
    // nor the progress box.
    for (int id : {IDC_BRENIK_TEST_SCAN, IDC_BRENIK_TEST_SCAN2}) {
        SCOPED_TRACE(id);
        Run([&](UiDriver& ui, HWND h) {
            ui.SelectComboItem(h, IDC_BRENIK_SIDE, "Simplex");
            ui.Click(h, id);
            HWND hFile = ui.WaitForDialog("Save As");
            ui.Click(hFile, IDCANCEL);
            ui.WaitUntilClosed(hFile);
            ui.Sync();
            EXPECT_FALSE(IsOpen(ui, "Adjustment"));
            EXPECT_FALSE(IsOpen(ui, "Scanning..."));
            ui.Click(h, IDCANCEL);
        });
        // A cancelled choice leaves the stored name as it was.
        EXPECT_EQ(folder.Win("old.tif"), BrenikFile());
        EXPECT_EQ(0u, Scans());
    }
}

TEST_F(BrenikSettingDialogTest, TestScan2WithoutSideOrResolutionStartsNothing)
{
    const struct {
        int cleared;
        const char* message;
    } cases[] = {{IDC_BRENIK_SIDE, "select side"}, {IDC_BRENIK_RESOLUTION, "select resolution"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        PutBrenikFile(folder.Win("page.bmp"));
        Run([&](UiDriver& ui, HWND h) {
            ClearSelection(ui, h, c.cleared);
            ui.Click(h, IDC_BRENIK_TEST_SCAN2);
            ConfirmSaveAs(ui);
            // The message appears only after the Save As box was confirmed, so the file is chosen
            // before the side and resolution are checked.
            EXPECT_EQ(c.message, ui.AnswerNextMessageBox(IDOK));
            EXPECT_FALSE(IsOpen(ui, "Scanning..."));
            ui.Click(h, IDCANCEL);
        });
        EXPECT_EQ(0u, Scans());
        // Nothing is written to the chosen file when the scan is refused.
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(folder.Win("page.bmp").c_str()));
    }
}

TEST_F(BrenikSettingDialogTest, TestScan2ScansThePageAsChosenIntoTheBmp)
{
    std::vector<EmuSheet> sheets(5, EmuSheet{EMU_SHEET_CHART, 0});
    ASSERT_TRUE(emu.SetSheets(sheets.data(), (DWORD)sheets.size()));
    const std::string path = folder.Win("page.bmp");
    PutBrenikFile(folder.Win("old.bmp"));
    // Starts from 0 so the check below shows that the test scan writes 1 into the block.
    scanner->m_Setting.bShortPage = 0;
    Run(
        [&](UiDriver& ui, HWND h) {
            ui.SelectComboItem(h, IDC_BRENIK_RESOLUTION, "100");
            ui.SelectComboItem(h, IDC_BRENIK_SIDE, "Simplex");
            ui.Click(h, IDC_BRENIK_GRAY);
            ui.Click(h, IDC_BRENIK_TEST_SCAN2);
            // A name other than the stored old.bmp, so the check below shows that the chosen file
            // becomes the new stored setting.
            SaveAsNamed(ui, path);
            // The progress box closes by itself once the file is written.
            ui.WaitFor([&] { return Exists(path) && !IsOpen(ui, "Scanning...") && IsWindowEnabled(h); }, 60000);
            ui.Click(h, IDCANCEL);
        },
        120000);
    EXPECT_EQ(1, scanner->m_Setting.bShortPage);
    EXPECT_EQ(path, BrenikFile());
    HostToolResult id = RunHostTool("identify -format '%w %[type]' " + folder.Unix("page.bmp"));
    ASSERT_TRUE(id.started);
    // find returning 0 means the output starts with "850 Gray": the right width, and a gray image.
    EXPECT_EQ(0u, id.output.find(std::to_string(kPixels) + " Gray")) << id.output;
}

TEST_F(BrenikSettingDialogTest, TestScan2PassesTheHsotOption)
{
    std::vector<EmuSheet> sheets(5, EmuSheet{EMU_SHEET_CHART, 0});
    ASSERT_TRUE(emu.SetSheets(sheets.data(), (DWORD)sheets.size()));
    PutBrenikFile(folder.Win("page.bmp"));
    Run(
        [&](UiDriver& ui, HWND h) {
            ui.SelectComboItem(h, IDC_BRENIK_RESOLUTION, "100");
            ui.SelectComboItem(h, IDC_BRENIK_SIDE, "Simplex");
            // Only the HSOT option is set; the other options are left as the dialog opened them.
            ui.Click(h, IDC_BRENIK_OPTION_HSOT);
            ui.Click(h, IDC_BRENIK_TEST_SCAN2);
            ConfirmSaveAs(ui);
            // Lines with the sheet, then without it, then the page.
            EXPECT_EQ("set front shade sheet", ui.AnswerNextMessageBox(IDOK));
            EXPECT_EQ("remove shading Sheet", ui.AnswerNextMessageBox(IDOK));
            ui.WaitFor([&] { return !IsOpen(ui, "Scanning...") && IsWindowEnabled(h); }, 60000);
            ui.Click(h, IDCANCEL);
        },
        120000);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(folder.Win("page.bmp").c_str()));
    // Relative names are looked up against the process's current directory.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("temaeshiro.txt")) << "not the shading-data option";
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("whtie.txt")) << "not the with-shading option";
}

TEST_F(BrenikSettingDialogTest, ChoosersAskForASaveFileUnderTheStoredName)
{
    const struct {
        int id;
        const char* defExt;
        const char* filter;
    } cases[] = {
        {IDC_BRENIK_TEST_SCAN, "tif", "Tiff File(*.TIF)|*.tif|All Files(*.*)|*.*||"},
        {IDC_BRENIK_TEST_SCAN2, "bmp", "Bmp File(*.bmp)|*.bmp|All Files(*.*)|*.*||"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.defExt);
        PutBrenikFile(folder.Win("stored.name"));
        int asked = 0;
        // The chooser replaces the file dialog: it checks how the dialog was set up and answers
        // IDCANCEL, so no scan starts.
        AfxSetFileDialogChooser([&](CFileDialog& dlg) {
            ++asked;
            EXPECT_FALSE(dlg.m_bOpenFileDialog);
            EXPECT_STREQ(c.defExt, dlg.m_strDefExt);
            // The filter uses MFC's '|' separators, ending in a double '|'.
            EXPECT_STREQ(c.filter, dlg.m_strFilter);
            // The box opens with the stored name as its proposed path.
            EXPECT_STREQ(folder.Win("stored.name").c_str(), dlg.m_strPathName);
            EXPECT_TRUE(dlg.m_dwFlags & OFN_HIDEREADONLY);
            EXPECT_FALSE(dlg.m_dwFlags & OFN_ALLOWMULTISELECT);
            return (INT_PTR)IDCANCEL;
        });
        Run([&](UiDriver& ui, HWND h) {
            ui.SelectComboItem(h, IDC_BRENIK_SIDE, "Simplex");
            ui.Click(h, c.id);
            ui.Sync();
            ui.Click(h, IDCANCEL);
        });
        // Resetting the chooser lets later rows and tests get the real file dialog.
        AfxSetFileDialogChooser(nullptr);
        EXPECT_EQ(1, asked);
        EXPECT_EQ(0u, Scans());
    }
}
