// The sensor monitor through its real window on the emulated scanner: the
// opening state, the live statistics in colour and gray, the shading
// check, the bars, the LED buttons and files, the line file and the join of
// the worker.
#include "MoniSnsDlg.h"
#include "WinThread.h"
#include "SenseCodes.h"
#include "CmdError.h"
#include "DeviceDialogFixture.h"
#include "FileHelpers.h"
#include "LedAdjustmentFile.h"
#include "PrivateTempFolder.h"

#include <commdlg.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The dialog's caption, which WaitForDialog looks for.
const char kCaption[] = "K480IITool";
// The file-name field of the system's save dialog.
const int kFileNameCombo = 0x47C;
const int kFileNameEdit = 0x480;

// Three lines R, G and B joined by '\n', each with Max, Min and Avg equal to level, as a side
// stuck at one level shows in colour; ColourStats(1000) gives "R : Max = 1000, Min = 1000, Avg =
// 1000" and two more such lines.
std::string ColourStats(int level)
{
    std::string text;
    for (char c : {'R', 'G', 'B'}) {
        if (!text.empty())
            text += "\n";
        text += std::string(1, c) + " : Max = " + std::to_string(level) + ", Min = " + std::to_string(level) +
                ", Avg = " + std::to_string(level);
    }
    return text;
}

// The one gray line of a side, led by 'F' or 'B'. No padding is added, while the dialog pads a
// zero to "  0", so these builders are used only for levels of three or more digits.
std::string GrayStats(char side, int level)
{
    return std::string(1, side) + " : Max = " + std::to_string(level) + ", Min = " + std::to_string(level) +
           ", Avg = " + std::to_string(level);
}

// Every '\n' gains a '\r' before it, so "a\nb\n" turns into "a\r\nb\r\n".
std::string WithCrLf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Whitespace-separated integers, read up to the end or to the first text that is no number, each
// cast to UINT.
std::vector<UINT> FileValues(const std::string& path)
{
    std::istringstream in(ReadWholeFile(path));
    std::vector<UINT> values;
    long long v;
    while (in >> v)
        values.push_back((UINT)v);
    return values;
}

// The text a device error with this sense shows.
std::string SenseMessage(int key, int asc, int ascq)
{
    // The sense table is looked up by key and by asc in the high byte over ascq, so asc 0x44 with
    // ascq 0 is 0x4400; a miss gives "Unknown error." followed by the three numbers.
    const char* text = GetSenseMessageText(key, asc << 8 | ascq);
    if (text)
        return text;
    return "Unknown error. " + std::to_string(key) + "-" + std::to_string(asc) + "-" + std::to_string(ascq);
}

int BarPos(HWND h, int id)
{
    return ::GetScrollPos(::GetDlgItem(h, id), SB_CTL);
}

class MoniSnsDialogTest : public DeviceDialogTest {
protected:
    // Noise is turned off so a stuck side reads one exact level. The setting starts at 100 dpi,
    // image type 3, sensor mode 16 and duplex, and the log is cleared so commands sent while
    // setting up count for no test.
    void SetUp() override
    {
        DeviceDialogTest::SetUp();
        if (HasFatalFailure())
            return;
        emu.SetImagingNoise(FALSE);
        tagSETTING& s = Setting();
        s.wXResolution = 100;
        s.wImageType = 3;
        s.bySensorMode = 16;
        s.bDuplex = 1;
        emu.ClearLog();
    }
    // -1 releases each side's stuck level; the LED file is deleted so no test reads another's.
    void TearDown() override
    {
        emu.SetSideStuck(0, -1);
        emu.SetSideStuck(1, -1);
        emu.ClearFaults();
        DeleteFileA(LedAdjustmentPath());
        DeviceDialogTest::TearDown();
    }

    // The scanner's shared setting, which the dialog reads and writes.
    tagSETTING& Setting() { return scanner->m_Setting; }

    // After Read LE&D: the adjust data write was the one command sent; what
    // the scanner holds now.
    tagSETTING HeldAfterOneAdjustWrite()
    {
        // Taken before the read below adds its own command; 0xE1 is the adjust data write.
        const auto cdbs = Cdbs();
        EXPECT_EQ(1u, cdbs.size());
        if (!cdbs.empty()) {
            EXPECT_EQ(0xE1, cdbs[0][0]);
        }
        tagSETTING held;
        memset(&held, 0, sizeof held);
        scanner->CmdReadAdjustData(&held);
        return held;
    }

    INT_PTR Run(CMoniSnsDlg& dlg, const std::function<void(UiDriver&, HWND)>& script)
    {
        // After the script, a dialog still shown is closed with Cancel, and the run waits until it
        // has closed.
        return RunTranslatedDialog(
            dlg, CMoniSnsDlg::IDD,
            [&](UiDriver& ui) {
                HWND h = ui.WaitForDialog(kCaption);
                script(ui, h);
                if (IsWindow(h) && IsWindowVisible(h))
                    ui.Click(h, IDCANCEL);
                ui.WaitUntilClosed(h);
            },
            60000);
    }

    static void ExpectText(UiDriver& ui, HWND h, int id, const std::string& text)
    {
        // The worker fills the statistics on its own thread, so the text is polled until it
        // matches or the wait runs out; both texts are printed on a miss.
        EXPECT_TRUE(ui.WaitFor([&] { return ui.Text(h, id) == text; }, 30000))
            << "expected " << text << "\nshown " << ui.Text(h, id);
    }

    void SetStuck(int front, int back)
    {
        // Side 0 is the front, 1 the back.
        ASSERT_TRUE(emu.SetSideStuck(0, front));
        ASSERT_TRUE(emu.SetSideStuck(1, back));
    }

    // The device's count of sheets sent out.
    std::vector<BYTE> PaperOutCount() const
    {
        // Four bytes of the emulator's "paperOut" item, compared only as a whole.
        std::vector<BYTE> v(4);
        emu.GetVendorItem("paperOut", v.data(), (DWORD)v.size());
        return v;
    }

    size_t CountVendor(BYTE code) const
    {
        size_t n = 0;
        // Vendor commands share opcode 0xFF; byte 2 of the CDB tells which one.
        for (const ScannerCommand& c : Commands())
            n += c.Opcode() == 0xFF && c.entry.cdb[2] == code;
        return n;
    }

    // Each test gets its own temporary folder, where ledAdjustment.txt and saved lines go.
    PrivateTempFolder m_temp{"monisns"};
};

} // namespace

TEST_F(MoniSnsDialogTest, OpeningSetsTheReadUpAndBindsTheBars)
{
    tagSETTING& s = Setting();
    s.wXResolution = 250;
    s.bySensorMode = 32;
    s.bDuplex = 0;
    s.wImageType = 1;
    s.setGain.FrontPara1 = 77;
    s.setOffset.BackPara1 = 66;
    s.setGain.BackPara3 = 55;
    // The stored levels differ from the current ones, so the checks below show that the dialog
    // took the stored set.
    s.setLEDFrontStored = {100, 200, 300, 400, 500, 600, 7};
    s.setLEDBackStored = {1100, 1200, 8191, 1400, 1500, 1600, 8};
    s.setLEDFront = {1, 1, 1, 1, 1, 1, 1};
    CMoniSnsDlg dlg;
    // The monitor starts from the stored levels.
    EXPECT_EQ(0, memcmp(&s.setLEDFront, &s.setLEDFrontStored, sizeof s.setLEDFront));
    EXPECT_EQ(0, memcmp(&s.setLEDBack, &s.setLEDBackStored, sizeof s.setLEDBack));
    Run(dlg, [&](UiDriver& ui, HWND h) {
        // Opening replaced the 250 dpi with 200, and image type 1 shows as Gray.
        EXPECT_EQ("200", ui.ComboSelectionText(h, IDC_MONI_RESOLUTION));
        EXPECT_EQ("Gray", ui.ComboSelectionText(h, IDC_MONI_COLOR));
        EXPECT_FALSE(ui.IsEnabled(ui.Control(h, IDC_MONI_BLACK)));
        EXPECT_FALSE(ui.IsEnabled(ui.Control(h, IDC_MONI_LED_QUALITY)));
        EXPECT_FALSE(ui.IsChecked(h, IDC_MONI_MONITOR));
        EXPECT_FALSE(ui.IsChecked(h, IDC_MONI_SHADING));
        // Gain and offset bars run from 0 to 255 and LED bars from 0 to 8191, each at its member's
        // value.
        const struct {
            int id, pos, max;
        } bars[] = {
            {IDC_MONI_GAIN_FRONT_P1, 77, 255},   {IDC_MONI_OFFSET_BACK_P1, 66, 255},
            {IDC_MONI_GAIN_BACK_P3, 55, 255},    {IDC_MONI_LED_FRONT_RED, 100, 8191},
            {IDC_MONI_LED_FRONT_BLUE, 300, 8191}, {IDC_MONI_LED_BACK_BLUE, 8191, 8191},
            {IDC_MONI_LED_FRONT_OPP_GREEN, 500, 8191}, {IDC_MONI_LED_BACK_OPP_BLUE, 1600, 8191},
        };
        for (const auto& b : bars) {
            EXPECT_EQ(b.pos, BarPos(h, b.id)) << b.id;
            int lo = -1, hi = -1;
            GetScrollRange(GetDlgItem(h, b.id), SB_CTL, &lo, &hi);
            EXPECT_EQ(0, lo);
            EXPECT_EQ(b.max, hi) << b.id;
        }
        // This bar holds its value but is not shown.
        EXPECT_FALSE(ui.IsVisible(ui.Control(h, IDC_MONI_LED_BACK_OPP_BLUE)));
        // The texts after the bars show their positions.
        ExpectText(ui, h, IDC_MONI_TEXT_FIRST, "77");
        ExpectText(ui, h, IDC_MONI_TEXT_FIRST + 9, "8191");
    });
    // Opening rewrote the read-up to 200 dpi, sensor mode 16 and duplex and left it so; nothing
    // was sent, and shading is off without tables.
    EXPECT_EQ(200, s.wXResolution);
    EXPECT_EQ(16, s.bySensorMode);
    EXPECT_EQ(1, s.bDuplex);
    EXPECT_EQ(0, dlg.m_bShadingPossible);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(MoniSnsDialogTest, StatisticsPerSideInColourThenGrayAndTheWorkerJoins)
{
    // Front reads 1000 and back 2000 on every pixel, so each statistic equals the level.
    SetStuck(1000, 2000);
    CMoniSnsDlg dlg;
    Run(dlg, [&](UiDriver& ui, HWND h) {
        ui.Click(h, IDC_MONI_MONITOR);
        EXPECT_TRUE(dlg.IsMonitoring());
        ExpectText(ui, h, IDC_MONI_FRONT_STATS, ColourStats(1000));
        ExpectText(ui, h, IDC_MONI_BACK_STATS, ColourStats(2000));

        // The next line is read in gray.
        ui.SelectComboItem(h, IDC_MONI_COLOR, "Gray");
        ExpectText(ui, h, IDC_MONI_FRONT_STATS, GrayStats('F', 1000));
        ExpectText(ui, h, IDC_MONI_BACK_STATS, GrayStats('B', 2000));
        // And at the resolution chosen.
        ui.SelectComboItem(h, IDC_MONI_RESOLUTION, "300");
        // The change reaches the shared setting while monitoring goes on.
        EXPECT_TRUE(ui.WaitFor([&] { return Setting().wXResolution == 300; }, 30000));

        // Unchecked: the worker has ended when the click is handled.
        ui.Click(h, IDC_MONI_MONITOR);
        EXPECT_FALSE(dlg.IsMonitoring());
        EXPECT_EQ(1, Setting().wImageType);
        EXPECT_EQ(300, Setting().wXResolution);
        EXPECT_EQ(CMoniSnsDlg::MonitorScanCode, Setting().nScanCode);
        // No command is logged after the join, even once the message queue is drained.
        const DWORD nLog = emu.GetLogCount();
        ui.Sync();
        EXPECT_EQ(nLog, emu.GetLogCount());

        // Device errors show as an all-zero line until the device answers.
        emu.InjectSense(EMU_ANY_OPCODE, SENSE_NOT_READY, 1000000);
        ui.Click(h, IDC_MONI_MONITOR);
        ExpectText(ui, h, IDC_MONI_FRONT_STATS, "F : Max =   0, Min =   0, Avg =   0");
        ExpectText(ui, h, IDC_MONI_BACK_STATS, "B : Max =   0, Min =   0, Avg =   0");
        emu.ClearFaults();
        // New levels after the fault show that monitoring resumed by itself.
        SetStuck(1500, 500);
        ExpectText(ui, h, IDC_MONI_FRONT_STATS, GrayStats('F', 1500));
        ExpectText(ui, h, IDC_MONI_BACK_STATS, GrayStats('B', 500));
        // Closed while monitoring.
    });
    // Closing the dialog while monitoring also ends the worker.
    EXPECT_FALSE(dlg.IsMonitoring());
}

TEST_F(MoniSnsDialogTest, AWorkerTheSystemRefusesLeavesTheButtonUpAndTheNextPressMonitors)
{
    SetStuck(1000, 2000);
    CMoniSnsDlg dlg;
    Run(dlg, [&](UiDriver& ui, HWND h) {
        // The next thread start fails, as if the system refused the worker.
        AfxFailNextThreadStarts(1);
        ui.Click(h, IDC_MONI_MONITOR);
        EXPECT_FALSE(dlg.IsMonitoring());
        EXPECT_FALSE(ui.IsChecked(h, IDC_MONI_MONITOR));
        ui.Sync();
        // Sync drains the dialog's messages first, so a worker left half started would have logged
        // commands by now.
        EXPECT_TRUE(Commands().empty()) << "nothing half started reads the device";
        AfxFailNextThreadStarts(0);

        ui.Click(h, IDC_MONI_MONITOR);
        EXPECT_TRUE(dlg.IsMonitoring());
        ExpectText(ui, h, IDC_MONI_FRONT_STATS, ColourStats(1000));
    });
    EXPECT_FALSE(dlg.IsMonitoring());
}

TEST_F(MoniSnsDialogTest, ThePlotShowsThePlanesInColourAndOneTraceInGray)
{
    // A patterned line instead of a flat one, so the plot draws visible traces.
    emu.SetReadoutPattern(TRUE);
    CMoniSnsDlg dlg;
    struct Counts {
        int red = 0, green = 0, blue = 0, yellow = 0;
    };
    // Counts the back-buffer pixels of each plane colour and of the gray trace colour.
    auto count = [&] {
        Counts c;
        CDrawGraph& plot = dlg.GetPlot();
        for (int y = 0; y < plot.m_rcClient.Height(); ++y)
            for (int x = 0; x < plot.m_rcClient.Width(); ++x) {
                const COLORREF p = plot.GetBackBufferPixel(x, y);
                c.red += p == kGraphRedColor;
                c.green += p == kGraphGreenColor;
                c.blue += p == kGraphBlueColor;
                c.yellow += p == kGraphTraceColor;
            }
        return c;
    };
    Run(dlg, [&](UiDriver& ui, HWND h) {
        EXPECT_EQ(4096, dlg.GetPlot().m_nFullScale);
        EXPECT_EQ(2, dlg.GetPlot().m_nDivisions);
        ui.Click(h, IDC_MONI_MONITOR);
        // Waits for a colour statistic, which starts with "R : ", then stops the worker so the
        // plot holds still while it is counted.
        EXPECT_TRUE(ui.WaitFor([&] { return ui.Text(h, IDC_MONI_FRONT_STATS).rfind("R : ", 0) == 0; }, 30000));
        ui.Click(h, IDC_MONI_MONITOR);
        Counts colour = count();
        EXPECT_GT(colour.red, 0);
        EXPECT_GT(colour.green, 0);
        EXPECT_GT(colour.blue, 0);
        EXPECT_EQ(0, colour.yellow);

        ui.SelectComboItem(h, IDC_MONI_COLOR, "Gray");
        ui.Click(h, IDC_MONI_MONITOR);
        EXPECT_TRUE(ui.WaitFor([&] { return ui.Text(h, IDC_MONI_FRONT_STATS).rfind("F : ", 0) == 0; }, 30000));
        ui.Click(h, IDC_MONI_MONITOR);
        Counts gray = count();
        // In gray the trace colour appears, and green and blue are gone.
        EXPECT_GT(gray.yellow, 0);
        EXPECT_EQ(0, gray.green);
        EXPECT_EQ(0, gray.blue);
    });
    emu.SetReadoutPattern(FALSE);
}

TEST_F(MoniSnsDialogTest, WithShadingWithoutTablesIsRefused)
{
    CMoniSnsDlg dlg;
    Run(dlg, [&](UiDriver& ui, HWND h) {
        ui.Click(h, IDC_MONI_SHADING);
        HWND box = ui.WaitForMessageBox();
        EXPECT_EQ("No Shading Data.", ui.MessageBoxText(box));
        EXPECT_EQ(" Qemdar.exe", ui.Caption(box));
        ui.AnswerMessageBox(box, IDOK);
        ui.Sync();
        // After OK the box stays unchecked and both lists stay usable.
        EXPECT_FALSE(ui.IsChecked(h, IDC_MONI_SHADING));
        EXPECT_TRUE(ui.IsEnabled(ui.Control(h, IDC_MONI_RESOLUTION)));
        EXPECT_TRUE(ui.IsEnabled(ui.Control(h, IDC_MONI_COLOR)));
    });
    EXPECT_EQ(0, dlg.m_bWithShading);
}

TEST_F(MoniSnsDialogTest, WithShadingCorrectsTheShownLineAndLocksTheLists)
{
    tagSETTING& s = Setting();
    s.wImageType = 1;
    // Tables of the line's size: gain 2, black 0.
    CSumBuf line;
    // The monitor's scan code makes the calibration read give the monitored line's size.
    scanner->m_Setting.nScanCode = CMoniSnsDlg::MonitorScanCode;
    scanner->ReadCalibrationLine(line);
    ASSERT_GT(line.GetSize(), 0);
    scanner->m_WhiteLine.SetSize(line.GetSize());
    scanner->m_WhiteLine.Fill(512);
    scanner->m_BlackLine.SetSize(line.GetSize());
    scanner->m_BlackLine.Fill(0);
    // With white at 512, the front level 1000 shows as 2000 and the back 1500 as 3000.
    SetStuck(1000, 1500);
    CMoniSnsDlg dlg;
    Run(dlg, [&](UiDriver& ui, HWND h) {
        EXPECT_EQ(1, dlg.m_bShadingPossible);
        ui.Click(h, IDC_MONI_SHADING);
        ui.Sync();
        EXPECT_TRUE(ui.IsChecked(h, IDC_MONI_SHADING));
        EXPECT_FALSE(ui.IsEnabled(ui.Control(h, IDC_MONI_RESOLUTION)));
        EXPECT_FALSE(ui.IsEnabled(ui.Control(h, IDC_MONI_COLOR)));
        ui.Click(h, IDC_MONI_MONITOR);
        ExpectText(ui, h, IDC_MONI_FRONT_STATS, GrayStats('F', 2000));
        ExpectText(ui, h, IDC_MONI_BACK_STATS, GrayStats('B', 3000));
        ui.Click(h, IDC_MONI_SHADING);
        EXPECT_TRUE(ui.IsEnabled(ui.Control(h, IDC_MONI_RESOLUTION)));
        // Unchecked, the same stuck levels show uncorrected again.
        ExpectText(ui, h, IDC_MONI_FRONT_STATS, GrayStats('F', 1000));
        ExpectText(ui, h, IDC_MONI_BACK_STATS, GrayStats('B', 1500));
    });
    // The tables belong to the shared scanner object, so they are emptied for the next test.
    scanner->m_WhiteLine.RemoveAll();
    scanner->m_BlackLine.RemoveAll();
}

TEST_F(MoniSnsDialogTest, BarsWriteTheirMembersOnEveryMessage)
{
    tagSETTING& s = Setting();
    // The dialog's constructor copies this into setLEDBack.Red, the page step's starting point.
    s.setLEDBackStored.Red = 1000;
    CMoniSnsDlg dlg;
    Run(dlg, [&](UiDriver& ui, HWND h) {
        auto scroll = [&](int id, UINT code, int thumb) {
            // Posted as the bar itself would send them; Sync waits until the dialog has handled
            // it.
            PostMessageA(h, WM_HSCROLL, MAKEWPARAM(code, thumb), (LPARAM)GetDlgItem(h, id));
            ui.Sync();
        };
        for (int thumb : {3, 99, 250}) {
            // Each thumb-track message alone writes its member, not only the final position.
            scroll(IDC_MONI_GAIN_FRONT_P1, SB_THUMBTRACK, thumb);
            EXPECT_EQ(thumb, s.setGain.FrontPara1);
        }
        // SB_RIGHT moves to the bar's end, 255 for an offset.
        scroll(IDC_MONI_OFFSET_FRONT_P1, SB_RIGHT, 0);
        EXPECT_EQ(255, s.setOffset.FrontPara1);
        // One page right from 1000 gives 1819, in the member and on the bar alike.
        scroll(IDC_MONI_LED_BACK_RED, SB_PAGERIGHT, 0);
        EXPECT_EQ(1819, s.setLEDBack.Red);
        EXPECT_EQ(1819, BarPos(h, IDC_MONI_LED_BACK_RED));
        scroll(IDC_MONI_LED_FRONT_OPP_BLUE, SB_THUMBPOSITION, 4444);
        EXPECT_EQ(4444, s.setLEDFront.OppositeBlue);
        scroll(IDC_MONI_GAIN_BACK_P2, SB_THUMBTRACK, 12);
        EXPECT_EQ(12, s.setGain.BackPara2);
        ExpectText(ui, h, IDC_MONI_TEXT_FIRST + 7, "1819");
    });
    // Moving bars changes only the setting; nothing reaches the device.
    EXPECT_TRUE(Commands().empty());
}

TEST_F(MoniSnsDialogTest, SetLedKeepsTheValuesAsTheStoredSetAndSendsNothing)
{
    tagSETTING& s = Setting();
    s.setGain = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    s.setOffset = {11, 12, 13, 14, 15, 16, 17, 18, 19};
    CMoniSnsDlg dlg;
    // Set after the dialog is made, because its constructor overwrites the current LED sets with
    // the stored ones.
    s.setLEDFront = {21, 22, 23, 24, 25, 26, 27};
    s.setLEDBack = {31, 32, 33, 34, 35, 36, 37};
    Run(dlg, [&](UiDriver& ui, HWND h) { ui.Click(h, IDC_MONI_SET_LED); });
    // Gain, offset and both LED sets are copied to their stored forms.
    EXPECT_EQ(0, memcmp(&s.setGainStored, &s.setGain, sizeof s.setGain));
    EXPECT_EQ(0, memcmp(&s.setOffsetStored, &s.setOffset, sizeof s.setOffset));
    EXPECT_EQ(0, memcmp(&s.setLEDFrontStored, &s.setLEDFront, sizeof s.setLEDFront));
    EXPECT_EQ(0, memcmp(&s.setLEDBackStored, &s.setLEDBack, sizeof s.setLEDBack));
    EXPECT_TRUE(Commands().empty());
}

TEST_F(MoniSnsDialogTest, SaveToFlashWritesTheGraySetsAndShowsADeviceError)
{
    tagSETTING& s = Setting();
    s.setGain = {41, 42, 43, 44, 45, 46, 47, 48, 49};
    s.setOffset = {51, 52, 53, 54, 55, 56, 57, 58, 59};
    CMoniSnsDlg dlg;
    s.setLEDFront = {610, 620, 630, 640, 650, 660, 6};
    s.setLEDBack = {710, 720, 730, 740, 750, 760, 7};
    std::string shown;
    Run(dlg, [&](UiDriver& ui, HWND h) {
        ui.Click(h, IDC_MONI_SAVE_FLASH);
        // One save sends vendor command 0x1F once, with 0xB0 bytes of data.
        EXPECT_EQ(1u, CountVendor(0x1F));
        EXPECT_EQ(1u, VendorDataOut(0x1F, 0xB0).size());
        // The next 0x1F gets sense 4/0x44/0x00, so the second save fails and its message box is
        // answered.
        emu.InjectSense(EMU_VENDOR_COMMAND(0x1F), 4, 0x44, 0x00, 1);
        ui.Click(h, IDC_MONI_SAVE_FLASH);
        shown = ui.AnswerNextMessageBox(IDOK);
    });
    // Gray's mode sets hold the current gains, offsets and LED levels after the saves.
    EXPECT_EQ(0, memcmp(&s.setGainMode[MODESET_GRAY], &s.setGain, sizeof s.setGain));
    EXPECT_EQ(0, memcmp(&s.setOffsetMode[MODESET_GRAY], &s.setOffset, sizeof s.setOffset));
    EXPECT_EQ(0, memcmp(&s.setLEDMode[MODELED_GRAY].Front, &s.setLEDFront, sizeof s.setLEDFront));
    EXPECT_EQ(0, memcmp(&s.setLEDMode[MODELED_GRAY].Back, &s.setLEDBack, sizeof s.setLEDBack));
    EXPECT_EQ(SenseMessage(SENSE_INTERNAL_FAILURE), shown);
}

TEST_F(MoniSnsDialogTest, GetLedReadsTheAnalogPageIntoTheBars)
{
    // The device's analog page from another set of values.
    tagSETTING other = Setting();
    other.setGain.FrontPara1 = 123;
    other.setOffset.BackPara1 = 45;
    other.setLEDFront.Red = 4321;
    other.setLEDBack.Blue = 8000;
    // Puts these values into the device; the cleared log then leaves only the dialog's commands.
    scanner->CmdWriteAdjustData(&other);
    emu.ClearLog();
    CMoniSnsDlg dlg;
    Run(dlg, [&](UiDriver& ui, HWND h) {
        ui.Click(h, IDC_MONI_GET_LED);
        EXPECT_EQ(123, BarPos(h, IDC_MONI_GAIN_FRONT_P1));
        EXPECT_EQ(45, BarPos(h, IDC_MONI_OFFSET_BACK_P1));
        EXPECT_EQ(4321, BarPos(h, IDC_MONI_LED_FRONT_RED));
        EXPECT_EQ(8000, BarPos(h, IDC_MONI_LED_BACK_BLUE));
        // One read of the analog page, with opcode 0xE0.
        ASSERT_EQ(1u, CountOpcode(0xE0));
        emu.InjectSense(0xE0, SENSE_NOT_READY_NO_PAGE, 1);
        ui.Click(h, IDC_MONI_GET_LED);
        EXPECT_EQ(SenseMessage(SENSE_NOT_READY_NO_PAGE), ui.AnswerNextMessageBox(IDOK));
    });
    // The failed second read left the values of the first in the setting.
    EXPECT_EQ(123, Setting().setGain.FrontPara1);
    EXPECT_EQ(4321, Setting().setLEDFront.Red);
}

TEST_F(MoniSnsDialogTest, SaveLedWritesTheFileAndSendsNothing)
{
    tagSETTING& s = Setting();
    s.setGain.FBGreenGrayOdd = 44;
    CMoniSnsDlg dlg;
    // Set after the constructor, which would otherwise replace it with the stored level.
    s.setLEDBack.OppositeBlue = 8191;
    Run(dlg, [&](UiDriver& ui, HWND h) { ui.Click(h, IDC_MONI_SAVE_LED); });
    const std::string text = ReadWholeFile(std::string(m_temp.Path() + "\\ledAdjustment.txt"));
    // The file is FormatLedAdjustmentText of the current setting with CR LF endings.
    EXPECT_EQ(WithCrLf(FormatLedAdjustmentText(s)), text);
    EXPECT_EQ(0u, text.find("Gain Front and Red\r\n"));
    EXPECT_NE(std::string::npos, text.find("\r\nGain Green\r\n44\r\n"));
    EXPECT_NE(std::string::npos, text.find("\r\nLED Back Opposite Blue\r\n8191\r\n"));
    EXPECT_TRUE(Commands().empty());
}

TEST_F(MoniSnsDialogTest, ReadLedTakesAWholeFileThenWritesTheAnalogPage)
{
    const std::string path = m_temp.Path() + "\\ledAdjustment.txt";
    tagSETTING& s = Setting();
    CMoniSnsDlg dlg;  // takes the stored LED levels
    tagSETTING fromFile = s;
    fromFile.setGain.FrontAndFBRed = 201;
    fromFile.setOffset.FrontAndFBRed = 0;
    fromFile.setGain.BackAndFBBlueGrayEven = 255;
    fromFile.setOffset.BackAndFBBlueGrayEven = 17;
    fromFile.setGain.FBGreenGrayOdd = 3;
    fromFile.setOffset.FBGreenGrayOdd = 4;
    // YGWord stays as the dialog holds it, since no key sets it.
    fromFile.setLEDFront = {8191, 1, 2, 3, 4, 5, s.setLEDFront.YGWord};
    fromFile.setLEDBack = {6, 7, 4000, 9, 10, 11, s.setLEDBack.YGWord};
    // This 77 must survive the read and reach the device.
    s.setGain.FrontPara1 = 77;  // not in the file
    // Any order, CR LF, and a key of another tool between.
    std::string text = "Gain Purple\r\n9\r\n" + WithCrLf(FormatLedAdjustmentText(fromFile));
    ASSERT_TRUE(WriteWholeFile(path, text));
    emu.ClearLog();
    Run(dlg, [&](UiDriver& ui, HWND h) {
        ui.Click(h, IDC_MONI_READ_LED);
        EXPECT_EQ(8191, BarPos(h, IDC_MONI_LED_FRONT_RED));
        EXPECT_EQ(4000, BarPos(h, IDC_MONI_LED_BACK_BLUE));
    });
    fromFile.setGain.FrontPara1 = 77;
    // The setting holds the file's 18 members, the kept YGWords and FrontPara1 = 77.
    EXPECT_EQ(0, memcmp(&fromFile, &s, sizeof s));
    // The device got one adjust write carrying the file's values and the 77 together.
    const tagSETTING held = HeldAfterOneAdjustWrite();
    EXPECT_EQ(77, held.setGain.FrontPara1);
    EXPECT_EQ(8191, held.setLEDFront.Red);
    EXPECT_EQ(1, held.setLEDFront.Green);
    EXPECT_EQ(2, held.setLEDFront.Blue);
    EXPECT_EQ(6, held.setLEDBack.Red);
    EXPECT_EQ(4000, held.setLEDBack.Blue);
}

// A file that would send values the scanner cannot take, that sets nothing
// (an empty file, one of unknown keys) or gives a key twice, is refused as a
// whole with what is wrong, and nothing goes to the scanner.
TEST_F(MoniSnsDialogTest, ReadLedRefusesABadFileSayingWhyAndWritesNothing)
{
    const std::string path = m_temp.Path() + "\\ledAdjustment.txt";
    tagSETTING& s = Setting();
    std::string whole = WithCrLf(FormatLedAdjustmentText(s));
    const struct {
        std::string file;
        std::string message;  // its start
    } cases[] = {
        {"LED Front Red\r\n70000\r\n", "ledAdjustment.txt, line 2: "},
        {"LED Front Red\r\n8192\r\n", "ledAdjustment.txt, line 2: "},
        {"LED Front Red\r\n9000\r\n", "ledAdjustment.txt, line 2: "},
        {"LED Front Red\r\n-5\r\n", "ledAdjustment.txt, line 2: "},
        {"Gain Green\r\n300\r\n", "ledAdjustment.txt, line 2: "},
        {"Gain Green\r\n256\r\n", "ledAdjustment.txt, line 2: "},
        {"Gain Green\r\n12abc\r\n", "ledAdjustment.txt, line 2: "},
        {"Gain Green\r\n7\r\nOffset Green\r\n\r\n", "ledAdjustment.txt, line 4: "},
        {"Gain Green\r\n7\r\nOffset Green", "ledAdjustment.txt, line 4: "},
        {"", "ledAdjustment.txt: it sets no value.\n"},
        {"Gain Purple\r\n7\r\n", "ledAdjustment.txt: it sets no value.\n"},
        {whole + "Gain Green\r\n7\r\n", "ledAdjustment.txt, line 37: \"Gain Green\" is given a second time.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.substr(0, 40));
        // These differ from the 7 of the "Gain Green" cases, so a partial apply would show.
        s.setGain.FBGreenGrayOdd = 9;
        s.setOffset.FBGreenGrayOdd = 8;
        ASSERT_TRUE(WriteWholeFile(path, c.file));
        CMoniSnsDlg dlg;
        emu.ClearLog();
        std::string message;
        tagSETTING before;
        Run(dlg, [&](UiDriver& ui, HWND h) {
            // Taken after the dialog opened, since opening itself rewrites the setting.
            before = s;
            ui.Click(h, IDC_MONI_READ_LED);
            message = ui.AnswerNextMessageBox(IDOK);
            EXPECT_EQ(before.setLEDFront.Red, BarPos(h, IDC_MONI_LED_FRONT_RED));
        });
        // The message starts with the file name and, where a line is to blame, its number.
        EXPECT_EQ(0u, message.find(c.message)) << message;
        EXPECT_NE(std::string::npos, message.find("Nothing was written to the scanner.")) << message;
        EXPECT_EQ(0, memcmp(&before, &s, sizeof s));
        EXPECT_TRUE(Commands().empty()) << "nothing sent after a refused file";
    }
}

// A file of one key changes that member; the scanner gets the others as the
// dialog holds them.
TEST_F(MoniSnsDialogTest, ReadLedOfOneKeyWritesItWithTheOthersAsTheyWere)
{
    tagSETTING& s = Setting();
    CMoniSnsDlg dlg;  // takes the stored LED levels
    s.setLEDFront.Red = 300;
    s.setLEDFront.Green = 301;
    s.setLEDBack.Blue = 302;
    s.setGain.FrontPara1 = 77;
    // The one key's value is the only change expected; the rest go out as the dialog holds them,
    // including members set after it was made.
    tagSETTING expected = s;
    expected.setLEDFront.Green = 4444;
    ASSERT_TRUE(WriteWholeFile(m_temp.Path() + "\\ledAdjustment.txt", "LED Front Green\r\n4444\r\n"));
    emu.ClearLog();
    Run(dlg, [&](UiDriver& ui, HWND h) {
        ui.Click(h, IDC_MONI_READ_LED);
        EXPECT_EQ(4444, BarPos(h, IDC_MONI_LED_FRONT_GREEN));
    });
    EXPECT_EQ(0, memcmp(&expected, &s, sizeof s));
    const tagSETTING held = HeldAfterOneAdjustWrite();
    EXPECT_EQ(4444, held.setLEDFront.Green);
    EXPECT_EQ(300, held.setLEDFront.Red);
    EXPECT_EQ(302, held.setLEDBack.Blue);
    EXPECT_EQ(77, held.setGain.FrontPara1);
}

TEST_F(MoniSnsDialogTest, ReadLedWithoutAFileDoesNothingAndAFailedWriteIsShown)
{
    tagSETTING& s = Setting();
    CMoniSnsDlg dlg;
    Run(dlg, [&](UiDriver& ui, HWND h) {
        const tagSETTING before = s;
        ui.Click(h, IDC_MONI_READ_LED);
        EXPECT_TRUE(Commands().empty());
        EXPECT_EQ(0, memcmp(&before, &s, sizeof s));

        tagSETTING fromFile = s;
        fromFile.setGain.FBGreenGrayOdd = 7;
        ASSERT_TRUE(WriteWholeFile(m_temp.Path() + "\\ledAdjustment.txt", WithCrLf(FormatLedAdjustmentText(fromFile))));
        // The adjust write (0xE1) fails once, after the file has been read.
        emu.InjectSense(0xE1, SENSE_INTERNAL_FAILURE, 1);
        ui.Click(h, IDC_MONI_READ_LED);
        EXPECT_EQ(SenseMessage(SENSE_INTERNAL_FAILURE), ui.AnswerNextMessageBox(IDOK));
    });
    // The file's value stays in the setting even though the write to the device failed.
    EXPECT_EQ(7, s.setGain.FBGreenGrayOdd);
}

TEST_F(MoniSnsDialogTest, FeedAndPaperOutReachTheDevice)
{
    // The emulator may lack this entry, and then the test stops at once.
    ASSERT_TRUE(emu.SetFeederSheets != nullptr);
    emu.SetFeederSheets(3);
    const std::vector<BYTE> paperOut = PaperOutCount();
    CMoniSnsDlg dlg;
    Run(dlg, [&](UiDriver& ui, HWND h) {
        ui.Click(h, IDC_MONI_FEED);
        DWORD sheets = 0;
        BOOL inPath = FALSE;
        emu.GetPaperPath(&sheets, &inPath);
        // Feed took one of the three sheets into the paper path.
        EXPECT_EQ(2u, sheets);
        EXPECT_TRUE(inPath);
        ui.Click(h, IDC_MONI_PAPER_OUT);
        EXPECT_NE(paperOut, PaperOutCount());
        // Errors are swallowed.
        emu.InjectSense(EMU_ANY_OPCODE, SENSE_NOT_READY, 10);
        ui.Click(h, IDC_MONI_FEED);
        ui.Click(h, IDC_MONI_PAPER_OUT);
        emu.ClearFaults();
    });
    EXPECT_GE(CountOpcode(0x31), 1u);
    EXPECT_GE(CountOpcode(0xE9), 1u);
}

TEST_F(MoniSnsDialogTest, SaveToFileWritesTheLineOrItsPlaneTriples)
{
    emu.SetReadoutPattern(TRUE);
    // white.txt gets the line as read; the other two names get it in triples.
    for (const char* name : {"white.txt", "cwhite.txt", "cblack.txt"}) {
        SCOPED_TRACE(name);
        const std::string path = m_temp.Path() + "\\" + name;
        CMoniSnsDlg dlg;
        Run(dlg, [&](UiDriver& ui, HWND h) {
            ui.Click(h, IDC_MONI_SAVE_FILE);
            HWND hFile = ui.WaitForDialog("Save As");
            // A combo box in newer dialogs, an edit in older ones.
            ui.SetText(hFile, GetDlgItem(hFile, kFileNameCombo) ? kFileNameCombo : kFileNameEdit, path);
            ui.Click(hFile, IDOK);
            ui.WaitUntilClosed(hFile);
        });
        // The same read again gives the line the file holds.
        CSumBuf line;
        Setting().nScanCode = CMoniSnsDlg::MonitorScanCode;
        scanner->ReadCalibrationLine(line);
        ASSERT_GT(line.GetSize(), 0);
        // The line holds three planes of n values, one after another.
        ASSERT_EQ(0, line.GetSize() % 3);
        const std::vector<UINT> values = FileValues(path);
        ASSERT_EQ((size_t)line.GetSize(), values.size());
        const int n = line.GetSize() / 3;
        const bool triples = std::string(name) != "white.txt";
        for (int i = 0; i < line.GetSize(); ++i) {
            // A triple per pixel, taking plane 2 first: with n = 100, values 0, 1 and 2 are
            // line[200], line[100] and line[0], and value 3 is line[201].
            const UINT expected = triples ? line[(2 - i % 3) * n + i / 3] : line[i];
            ASSERT_EQ(expected, values[(size_t)i]) << i;
        }
        DeleteFileA(path.c_str());
    }
    emu.SetReadoutPattern(FALSE);
}

TEST_F(MoniSnsDialogTest, SaveToFileAfterAFailedReadAsksNothing)
{
    CMoniSnsDlg dlg;
    Run(dlg, [&](UiDriver& ui, HWND h) {
        emu.InjectSense(EMU_ANY_OPCODE, SENSE_NOT_READY, 100);
        // The read fails, so no save dialog opens and the dialog stays enabled.
        ui.Click(h, IDC_MONI_SAVE_FILE);
        ui.Sync();
        emu.ClearFaults();
        EXPECT_TRUE(ui.IsEnabled(h));
    });
}

TEST_F(MoniSnsDialogTest, ButtonCommandsNeverFallInsideTheWorkersRead)
{
    SetStuck(1000, 2000);
    // Enough sheets for the eight rounds of Feed.
    emu.SetFeederSheets(100);
    CMoniSnsDlg dlg;
    Run(dlg, [&](UiDriver& ui, HWND h) {
        ui.Click(h, IDC_MONI_MONITOR);
        ExpectText(ui, h, IDC_MONI_FRONT_STATS, ColourStats(1000));
        // Eight rounds of three clicks while the worker reads; the check below expects them to
        // send at least 24 commands.
        for (int i = 0; i < 8; ++i) {
            ui.Click(h, IDC_MONI_FEED);
            ui.Click(h, IDC_MONI_GET_LED);
            ui.Click(h, IDC_MONI_PAPER_OUT);
        }
        ui.Click(h, IDC_MONI_MONITOR);
    });
    // A line read is SCAN and its image READs (data type 0; REQUEST SENSE
    // at the short end belongs to no one here); any other block after a
    // SCAN ends that read, and no image READ may come after it before the
    // next SCAN.
    const std::vector<std::vector<BYTE>> cdbs = Cdbs();
    size_t scans = 0, others = 0;
    // inRead is never reset, so after the first SCAN every other command counts and marks an
    // interruption that lasts until the next SCAN.
    bool inRead = false, interrupted = false;
    for (size_t i = 0; i < cdbs.size(); ++i) {
        const BYTE op = cdbs[i][0];
        if (op == 0x1B) {
            ++scans;
            inRead = true;
            interrupted = false;
        } else if (op == 0x03) {
            // REQUEST SENSE is skipped whichever thread sent it.
            continue;
        } else if (op == 0x28 && cdbs[i][2] == 0) {
            EXPECT_FALSE(inRead && interrupted) << "READ after a command of another thread, block " << i;
        } else if (inRead) {
            interrupted = true;
            ++others;
        }
    }
    // At least two SCANs show that the worker read more than one line.
    EXPECT_GE(scans, 2u);
    EXPECT_GE(others, 24u);
}
