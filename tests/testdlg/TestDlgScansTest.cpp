// The engineering test dialog's scans on the emulated scanner: the two
// feed-speed tests, the white and black capture into a chosen folder, and
// the double-feed wave written over the start of a file.
#include "TestDlgFixture.h"
#include "SenseCodes.h"

#include "DevicePages.h"
#include "FolderChooser.h"
#include "HostTool.h"
#include "TestBenchText.h"
#include "TulmoToolIIResource.h"

#include <fstream>
#include <sstream>

namespace {

// The folder chooser's answer in the tests.
int g_chooserResult = FolderCancelled;
// This is the path the replacement chooser hands back, used only when the result is FolderChosen.
std::string g_chosenFolder;
// This value goes to SetLastError before the chooser returns, so the dialog reads it as the
// chooser's error.
DWORD g_chooserError = 0;
// The last title the dialog passed, stored as empty when it passed null.
std::string g_chooserTitle;

// This replaces the folder chooser. It records the title, fills the path only on FolderChosen, and
// returns the test's chosen result.
int ChooseFolder(HWND, LPCSTR lpszTitle, UINT, CString& path)
{
    g_chooserTitle = lpszTitle ? lpszTitle : "";
    if (g_chooserResult == FolderChosen)
        path = g_chosenFolder.c_str();
    SetLastError(g_chooserError);
    return g_chooserResult;
}

// Reads the whole file as raw bytes, with no newline translation.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

class TestDlgScansTest : public TestDlgTest {
protected:
    void SetUp() override
    {
        TestDlgTest::SetUp();
        if (HasFatalFailure())
            return;
        // Noise is turned off so the emulated images, and any values derived from them, come out
        // the same on every run.
        emu.SetImagingNoise(FALSE);
        // The resolution the persisted defaults give at start-up.
        scanner->SetResolution(600, 600);
        g_chooserResult = FolderCancelled;
        g_chooserError = 0;
        // The dialog uses this chooser. Its default answer is Cancelled, so a scan never picks a
        // folder by accident.
        AfxSetFolderChooser(ChooseFolder);
    }
    void TearDown() override
    {
        AfxSetFolderChooser(nullptr);
        TestDlgTest::TearDown();
    }

    // Flag byte 10 of every scan-mode page 0x32 sent.
    std::vector<int> ScanModeFlags() const
    {
        std::vector<int> out;
        for (const ScannerCommand& c : Commands()) {
            const std::vector<BYTE> d = DataOut(c);
            // Only opcode 0xD6 with page code 0x32 in data byte 4 counts. The size check guards
            // the read of byte 10.
            if (c.Opcode() == 0xD6 && d.size() > 10 && d[4] == 0x32)
                out.push_back(d[10]);
        }
        return out;
    }
    // The SET WINDOW lists sent.
    std::vector<std::vector<BYTE>> Windows() const
    {
        std::vector<std::vector<BYTE>> out;
        for (const ScannerCommand& c : Commands())
            if (c.Opcode() == 0x24)
                out.push_back(DataOut(c));
        return out;
    }
    // What each SCAN of sheets (not of the special windows) named.
    std::vector<std::vector<BYTE>> DocumentScans() const
    {
        std::vector<std::vector<BYTE>> out;
        for (const ScannerCommand& c : Commands()) {
            const std::vector<BYTE> d = DataOut(c);
            // A first data byte of 0xFD or above names a special window, so those SCANs are left
            // out.
            if (c.Opcode() == 0x1B && !d.empty() && d[0] < 0xFD)
                out.push_back(d);
        }
        return out;
    }
    // The message box the scan ends with; answered.
    std::string ScanMessage(UiDriver& ui)
    {
        // Scans end with their box only after the sheets are fed, so the wait is raised to 120 s.
        ui.SetTimeout(120000);
        return ui.AnswerNextMessageBox(IDOK);
    }
};

TEST_F(TestDlgScansTest, KarayomiScanCountsThePagesAfterAdjustingTheSensors)
{
    // Two sheets are loaded, and both must be counted. The time must be nonzero, which proves the
    // timer ran.
    emu.SetFeederSheets(2);
    RunBench(
        [&](UiDriver& ui, HWND h) {
            ui.Click(h, IDC_TEST_KARAYOMI);
            const std::string text = ScanMessage(ui);
            EXPECT_EQ(0u, text.find("Page Count : 2\r\nTime : ")) << text;
            EXPECT_NE(std::string::npos, text.find("[msec]\r\n\r\n")) << text;
            EXPECT_EQ(std::string::npos, text.find("Page Count : 2\r\nTime : 0.000000")) << text;
            // The speed-measurement flag on the page, duplex, 300 dpi gray.
            const std::vector<int> flags = ScanModeFlags();
            ASSERT_FALSE(flags.empty());
            EXPECT_EQ(0x40, flags.back() & 0x40);
            const std::vector<std::vector<BYTE>> windows = Windows();
            // The last two windows are the two sides of the duplex scan: 300 dpi each way,
            // composition 2 at 8 bits.
            ASSERT_GE(windows.size(), 2u);
            for (size_t i = windows.size() - 2; i < windows.size(); ++i) {
                EXPECT_EQ(300, DevicePage::GetWord(windows[i].data(), TxCdb::SwXResolution));
                EXPECT_EQ(300, DevicePage::GetWord(windows[i].data(), TxCdb::SwYResolution));
                EXPECT_EQ(2, windows[i][TxCdb::SwImageComposition]);
                EXPECT_EQ(8, windows[i][TxCdb::SwBitsPerPixel]);
            }
            // One document SCAN names windows 0 and 1.
            EXPECT_EQ((std::vector<std::vector<BYTE>>{Bytes({0, 1})}), DocumentScans());
        },
        240000);
    DWORD left = 99;
    BOOL held = TRUE;
    emu.GetPaperPath(&left, &held);
    // No sheet is left in the feeder after the scan.
    EXPECT_EQ(0u, left);
}

TEST_F(TestDlgScansTest, KarayomiScanOnAnEmptyFeederReportsNoPages)
{
    emu.SetFeederSheets(0);
    RunBench(
        [&](UiDriver& ui, HWND h) {
            ui.Click(h, IDC_TEST_KARAYOMI);
            // With no sheets the text is exactly FormatKarayomiResult(0, 0).
            EXPECT_EQ("Page Count : 0\r\nTime : 0.000000[msec]\r\n\r\n0.000000[ppm]", ScanMessage(ui));
        },
        120000);
}

TEST_F(TestDlgScansTest, KarayomiScanShowsAFailedAdjustment)
{
    // With side 1 unlit, the adjustment fails before any document scan is sent.
    ASSERT_TRUE(emu.SetSideWithoutLight(1, TRUE));
    RunBench(
        [&](UiDriver& ui, HWND h) {
            ui.Click(h, IDC_TEST_KARAYOMI);
            EXPECT_EQ("Adjustment failed.", ScanMessage(ui));
            EXPECT_TRUE(DocumentScans().empty());
        },
        120000);
}

TEST_F(TestDlgScansTest, MeasureSpeedCountsThePagesAfterTheFirst)
{
    const struct {
        DWORD sheets;
        const char* mode;
        int x, y, composition;
        const char* starts;
    } cases[] = {
        {5, "200 dpi, gray", 300, 200, 2, "page : 4, ppm : "},
        {1, "300 dpi, color", 300, 300, 5, kSinglePageText},
        {0, "600 dpi, gray", 600, 600, 2, kSinglePageText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        emu.SetFeederSheets(c.sheets);
        RunBench(
            [&](UiDriver& ui, HWND h) {
                ui.SelectComboItem(h, IDC_TEST_SPEED_MODE, c.mode);
                ui.Click(h, IDC_TEST_MEASURE_SPEED);
                const std::string text = ScanMessage(ui);
                EXPECT_EQ(0u, text.find(c.starts)) << text;
                if (c.sheets > 1) {
                    EXPECT_NE(std::string::npos, text.find('.')) << text;
                }
                const std::vector<std::vector<BYTE>> windows = Windows();
                ASSERT_EQ(2u, windows.size());
                // The first window takes its resolution from the mode's text: "200 dpi, gray"
                // gives X 300 and Y 200. Composition 5 is colour and 2 is gray.
                EXPECT_EQ(c.x, DevicePage::GetWord(windows[0].data(), TxCdb::SwXResolution));
                EXPECT_EQ(c.y, DevicePage::GetWord(windows[0].data(), TxCdb::SwYResolution));
                EXPECT_EQ(c.composition, windows[0][TxCdb::SwImageComposition]);
                EXPECT_EQ(0x40, ScanModeFlags().back() & 0x40);
                EXPECT_EQ(1u, CountOpcode(0xE1)) << "the driver's analog set written";
            },
            240000);
    }
}

TEST_F(TestDlgScansTest, MeasureSpeedShowsAnotherDeviceError)
{
    emu.SetFeederSheets(3);
    // The cover-open failure on the first image read must show the device's error, neither a rate
    // nor the single-page text.
    emu.FailImageRead(1, SENSE_COVER_OPEN);
    RunBench(
        [&](UiDriver& ui, HWND h) {
            ui.Click(h, IDC_TEST_MEASURE_SPEED);
            const std::string text = ScanMessage(ui);
            EXPECT_NE(std::string(kSinglePageText), text);
            EXPECT_EQ(std::string::npos, text.find("page : ")) << text;
        },
        120000);
}

// ---- white and black capture ------------------------------------------------

class CaptureTest : public TestDlgScansTest {
protected:
    void SetUp() override
    {
        TestDlgScansTest::SetUp();
        if (HasFatalFailure())
            return;
        // Files left from an earlier run are removed, so the existence checks reflect only this
        // capture.
        for (const char* f : {"AdjustData", "Black", "White"})
            DeleteFileA(Path(f).c_str());
        g_chosenFolder = m_folder.winPath;
        g_chooserResult = FolderChosen;
    }
    // The file names always carry "_Color_300dpi.log".
    std::string Path(const char* kind) const { return m_folder.Win(std::string(kind) + "_Color_300dpi.log"); }
    std::string UnixPath(const char* kind) const { return m_folder.Unix(std::string(kind) + "_Color_300dpi.log"); }

    // Runs "300dpi gray"; the message it ends with, if one is expected.
    std::string Capture(bool expectMessage = true)
    {
        std::string message;
        RunBench(
            [&](UiDriver& ui, HWND h) {
                ui.Click(h, IDC_TEST_CAPTURE);
                if (expectMessage)
                    message = ui.AnswerNextMessageBox(IDOK);
            },
            240000);
        return message;
    }

    SharedFolder m_folder{"txcapture"};
};

TEST_F(CaptureTest, GoodUnitWritesAnalogValuesBlackAndWhiteLines)
{
    // A good unit ends with no box. The eight CRLF lines of the analog file hold no negative
    // value.
    Capture(false);
    EXPECT_EQ("Select folder to save data", g_chooserTitle);
    const std::string analog = ReadFile(Path("AdjustData"));
    int lines = 0;
    for (size_t p = 0; (p = analog.find("\r\n", p)) != std::string::npos; p += 2)
        ++lines;
    EXPECT_EQ(8, lines) << analog;
    EXPECT_EQ(std::string::npos, analog.find('-'));
    // Both lines read back by a host tool: one value a line, as many as the
    // sensors have samples (2 sides x 3 colours x pixels).
    const HostToolResult black = RunHostTool("wc -l " + UnixPath("Black"));
    const HostToolResult white = RunHostTool("wc -l " + UnixPath("White"));
    ASSERT_TRUE(black.started && white.started);
    const long nBlack = atol(black.output.c_str()), nWhite = atol(white.output.c_str());
    // Each file holds one value per line. A line count above 6 × 2000 means both sides and all
    // three colours were saved, and for white the count is a multiple of 6.
    EXPECT_GT(nBlack, 6 * 2000);
    EXPECT_GT(nWhite, 6 * 2000);
    EXPECT_EQ(0, nWhite % 6);
    // One feed, the sheet ejected at the end.
    size_t feeds = 0;
    for (const ScannerCommand& c : Commands())
        feeds += c.Opcode() == 0x31 && c.entry.cdb[1] == 5;
    EXPECT_EQ(1u, feeds);
    EXPECT_EQ(Bytes({0, 0, 0, 1}), emu.VendorItem("paperOut"));
}

TEST_F(CaptureTest, SaturatedWhiteLineLeavesNoWhiteFile)
{
    // Saturating the white window stops the capture after the analog and black files are written,
    // so no white file exists.
    ASSERT_TRUE(SetEmuWindowExposure(0xFD, 200));
    EXPECT_EQ("Saturation error! Call voska", Capture());
    EXPECT_TRUE(Exists(Path("AdjustData")));
    EXPECT_TRUE(Exists(Path("Black")));
    EXPECT_FALSE(Exists(Path("White")));
}

TEST_F(CaptureTest, FailedAdjustmentLeavesNoFile)
{
    ASSERT_TRUE(emu.SetSideWithoutLight(0, TRUE));
    // A failed adjustment stops the capture before any file is written.
    EXPECT_EQ("Adjustment failed.", Capture());
    for (const char* f : {"AdjustData", "Black", "White"})
        EXPECT_FALSE(Exists(Path(f))) << f;
}

TEST_F(CaptureTest, EmptyFeederTriesFourFeedsAndSaysNoPaper)
{
    emu.SetFeederSheets(0);
    EXPECT_EQ("No paper", Capture());
    size_t feeds = 0;
    for (const ScannerCommand& c : Commands())
        feeds += c.Opcode() == 0x31 && c.entry.cdb[1] == 5;
    // An empty feeder is tried four times and no SCAN (0x1B) is sent.
    EXPECT_EQ(4u, feeds);
    EXPECT_EQ(0u, CountOpcode(0x1B));
}

TEST_F(CaptureTest, CancelledOrPathlessChoiceSendsNothing)
{
    g_chooserResult = FolderCancelled;
    Capture(false);
    EXPECT_TRUE(Commands().empty());

    // Without a path, the chooser's last error (5) appears as eight hex digits in an error box,
    // and nothing is sent.
    g_chooserResult = FolderWithoutPath;
    g_chooserError = 5;
    RunBench([&](UiDriver& ui, HWND h) {
        ui.Click(h, IDC_TEST_CAPTURE);
        HWND hBox = ui.WaitForMessageBox();
        EXPECT_EQ("Unknown error occured! Tell tesk about this", ui.Caption(hBox));
        EXPECT_EQ("00000005", ui.MessageBoxText(hBox));
        ui.AnswerMessageBox(hBox, IDOK);
        EXPECT_TRUE(Commands().empty());
    });
}

// ---- double-feed wave ------------------------------------------------------------

namespace {

// Types the path into a save dialog's file name field and confirms.
void SaveAs(UiDriver& ui, const std::string& path)
{
    // By its file name field: the caption is in the user's language.
    auto nameField = [](HWND w) {
        // The combo-style name field is tried first, then the edit-style one, so either layout of
        // the save dialog is found.
        HWND hName = ::GetDlgItem(w, 0x47C);  // cmb13
        return hName ? hName : ::GetDlgItem(w, 0x480);  // edt1
    };
    HWND hSave = ui.WaitForWindow(
        [&](HWND w) { return !UiDriver::IsMessageBox(w) && ::IsWindowEnabled(w) && nameField(w) != nullptr; },
        "the save dialog");
    HWND hName = nameField(hSave);
    // The path is typed into the name field and OK confirms it.
    SendMessageA(hName, WM_SETTEXT, 0, (LPARAM)path.c_str());
    ui.Click(hSave, IDOK);
    ui.WaitUntilClosed(hSave);
}

} // namespace

TEST_F(TestDlgScansTest, DfdWaveReplacesOnlyTheStartOfAnExistingFile)
{
    SharedFolder folder("txdfdwave");
    const std::string path = folder.Win("wave.dat");
    // A 4096-byte file with a known pattern lets the test see which bytes the save overwrote.
    std::string old(4096, '\0');
    for (size_t i = 0; i < old.size(); ++i)
        old[i] = (char)(i * 7 + 3);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(old.data(), (std::streamsize)old.size());
    }
    std::vector<BYTE> wave(1024);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = (BYTE)(255 - i % 251);
    ASSERT_TRUE(emu.SetVendorItem("dfdWave", wave.data(), (DWORD)wave.size()));
    RunBench([&](UiDriver& ui, HWND h) {
        ui.Click(h, IDC_TEST_DFD_WAVE);
        SaveAs(ui, path);
        ASSERT_EQ(1u, Commands().size());
        // The single vendor read has 0x80 in byte 2 and 0xFF in byte 5. Bytes 7 and 8 hold 0x0400,
        // which is 1024 bytes.
        EXPECT_EQ(Bytes({0xFF, 0, 0x80, 0, 0, 0xFF, 0, 0x04, 0, 0}), Commands()[0].Cdb());
    });
    const std::string now = ReadFile(path);
    // The file is not truncated: only the first 1024 bytes change, and the size stays at 4096.
    ASSERT_EQ(4096u, now.size());
    EXPECT_EQ(std::string(wave.begin(), wave.end()), now.substr(0, 1024));
    EXPECT_EQ(old.substr(1024), now.substr(1024));
    // A new file holds the wave alone; cmp reads it against the device's.
    const std::string fresh = folder.Win("fresh.dat");
    DeleteFileA(fresh.c_str());
    RunBench([&](UiDriver& ui, HWND h) {
        ui.Click(h, IDC_TEST_DFD_WAVE);
        SaveAs(ui, fresh);
    });
    // A file that did not exist holds exactly the 1024 wave bytes.
    EXPECT_EQ(std::string(wave.begin(), wave.end()), ReadFile(fresh));
    DeleteFileA(path.c_str());
    DeleteFileA(fresh.c_str());
}

TEST_F(TestDlgScansTest, DfdWaveDoesNothingInBootModeAndShowsAReadError)
{
    // In boot mode the button sends nothing. Once boot mode is cleared, a failed read of code 0x80
    // with parameter 0xFF shows a box.
    scanner->m_bBootMode = 1;
    RunBench([&](UiDriver& ui, HWND h) {
        ui.Click(h, IDC_TEST_DFD_WAVE);
        EXPECT_TRUE(Commands().empty());
        scanner->m_bBootMode = 0;
        emu.InjectSense(EMU_VENDOR_PARAMETER(0x80, 0xFF), 0x05, 0x24, 0x00, 1);
        ui.Click(h, IDC_TEST_DFD_WAVE);
        EXPECT_FALSE(ui.AnswerNextMessageBox(IDOK).empty());
    });
}
