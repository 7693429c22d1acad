// The registration and scaling dialogs on the emulated scanner: the unit
// conversions, what the spin buttons and "&Set" send, the raw pair with its
// read-back, and the scaling word on the settings page.
#include "DeviceDialogFixture.h"
#include "SenseCodes.h"
#include "DevicePages.h"
#include "ManualRegistAdjustDialog.h"
#include "RegistDataDlg.h"
#include "RegistText.h"
#include "ScallingControlDlg.h"

#include <commctrl.h>
#include <string>
#include <vector>

namespace {

// These vendor codes travel in CDB byte 2 of commands with opcode 0xFF. SentPairs and CountVendor
// filter the log on that pairing.
const BYTE kGetResist = 0x47;
const BYTE kSetResist = 0x48;

class RegistScalingTest : public DeviceDialogTest {
protected:
    void SetResist(int first, int second)
    {
        // The emulator's "resist" item holds two big-endian 16-bit values: the first is the
        // bottom, the second the top.
        const std::vector<BYTE> v = Bytes({(first >> 8) & 0xFF, first & 0xFF, (second >> 8) & 0xFF, second & 0xFF});
        ASSERT_TRUE(emu.SetVendorItem("resist", v.data(), 4));
        emu.ClearLog();
    }
    // The pairs "Set" sent, as signed values.
    std::vector<std::pair<int, int>> SentPairs() const
    {
        std::vector<std::pair<int, int>> out;
        for (const ScannerCommand& c : Commands()) {
            if (c.Opcode() != 0xFF || c.entry.cdb[2] != kSetResist)
                continue;
            const std::vector<BYTE> d = DataOut(c);
            if (d.size() == 4)
                out.push_back({(short)(d[0] << 8 | d[1]), (short)(d[2] << 8 | d[3])});
        }
        return out;
    }
    size_t CountVendor(BYTE code) const
    {
        size_t n = 0;
        for (const ScannerCommand& c : Commands())
            n += c.Opcode() == 0xFF && c.entry.cdb[2] == code;
        return n;
    }
    // The scaling word lives in settings page 0x8C, subpage 1. The reset test below places it at
    // offset 44, in big-endian order.
    WORD ScalingWord() const { return DevicePage::GetWord(Page(0x8C, 1).data(), DeviceSettingsPage::ScalingWord); }
    void SetScalingWord(WORD w)
    {
        std::vector<BYTE> p = Page(0x8C, 1);
        // The word is changed in a copy of the page and the whole page is written back, so the
        // other settings keep their values.
        DevicePage::SetWord(p.data(), DeviceSettingsPage::ScalingWord, w);
        SetPage(0x8C, 1, p);
        emu.ClearLog();
    }

    void RunManual(const std::function<void(UiDriver&, HWND)>& script)
    {
        CManualRegistAdjustDialog dlg;
        RunModalScript([&] { return dlg.DoModal(); },
                       [&](UiDriver& ui) {
                           HWND h = ui.WaitForDialog("Manual Registration Adjustment");
                           script(ui, h);
                           ui.Click(h, IDOK);
                       },
                       10000);
    }
    void RunScaling(const std::function<void(UiDriver&, HWND)>& script)
    {
        CScallingControlDlg dlg;
        RunTranslatedDialog(dlg, CScallingControlDlg::IDD,
                            [&](UiDriver& ui) { script(ui, ui.WaitForDialog("Scaling Control")); });
    }
};

// A step of a spin button as its arrows send it.
void Spin(UiDriver& ui, HWND hDlg, int id, int delta)
{
    // The dialog receives the UDN_DELTAPOS notification an up-down control would send, with iDelta
    // as the step. Sync lets the dialog handle it before the test checks the text.
    NMUPDOWN nm = {};
    nm.hdr.hwndFrom = GetDlgItem(hDlg, id);
    nm.hdr.idFrom = (UINT_PTR)id;
    nm.hdr.code = UDN_DELTAPOS;
    nm.iPos = 0;
    nm.iDelta = delta;
    SendMessageA(hDlg, WM_NOTIFY, (WPARAM)id, (LPARAM)&nm);
    ui.Sync();
}

} // namespace

// Units convert to micrometres truncated toward zero to whole tenths of a millimetre. For example,
// 118 units give 4900, 119 give 5000, and ±1 give 0. The units sent back need not equal the units
// read: 118 shows as 4.9 and is sent as 116.
TEST(RegistText, ConversionsTruncateTowardZero)
{
    const struct {
        int units, micrometres;
        const char* shown;
        int sent;
    } cases[] = {
        {24, 1000, "1.0", 24},     {-24, -1000, "-1.0", -24}, {0, 0, "0.0", 0},      {1, 0, "0.0", 0},
        {-1, 0, "0.0", 0},         {118, 4900, "4.9", 116},  {119, 5000, "5.0", 119}, {-119, -5000, "-5.0", -119},
        {600, 25400, "25.4", 601},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units);
        EXPECT_EQ(c.micrometres, RegistUnitsToMicrometres(c.units));
        EXPECT_EQ(c.shown, std::string(FormatRegistMillimetres(c.micrometres)));
        EXPECT_EQ(c.sent, RegistUnitsToSend(c.micrometres));
    }
    // 1050 µm and −1050 µm give ±24 units, truncated symmetrically around zero.
    EXPECT_EQ(24, RegistMicrometresToUnits(1050));
    EXPECT_EQ(-24, RegistMicrometresToUnits(-1050));

    // Steps move by 100 µm and stop at ±5000; a value already at the limit stays there. Stepping
    // away from −5000 toward zero gives −4900.
    EXPECT_EQ(5000, StepRegistMicrometres(4900, true));
    EXPECT_EQ(5000, StepRegistMicrometres(5000, true));
    EXPECT_EQ(-5000, StepRegistMicrometres(-4900, false));
    EXPECT_EQ(-5000, StepRegistMicrometres(-5000, false));
    EXPECT_EQ(-4900, StepRegistMicrometres(-5000, true));

    // 0x8000 shows as 100.0 percent. The words 31784 and 33752 are the slider's limits (97.0 and
    // 103.0), and 0 shows 0.0.
    EXPECT_EQ("100.0 percent", std::string(FormatScalingPercent(0x8000)));
    EXPECT_EQ("97.0 percent", std::string(FormatScalingPercent(31784)));
    EXPECT_EQ("103.0 percent", std::string(FormatScalingPercent(33752)));
    EXPECT_EQ("0.0 percent", std::string(FormatScalingPercent(0)));
}

TEST_F(RegistScalingTest, ManualShowsMillimetresAndSendsWhatItShows)
{
    SetResist(24, (WORD)-24);  // bottom 24, top -24
    RunManual([&](UiDriver& ui, HWND h) {
        EXPECT_EQ("-1.0", ui.Text(h, IDC_MREG_TOP));
        EXPECT_EQ("1.0", ui.Text(h, IDC_MREG_BOTTOM));
        EXPECT_EQ("MS Shell Dlg", WindowFontFace(h));
        emu.ClearLog();
        // Set sends the pair as read, twice, without drift. Because 24 shows as 1.0 and 1.0 sends
        // 24, the device ends holding 24 and −24.
        ui.Click(h, IDC_MREG_SET);
        ui.Click(h, IDC_MREG_SET);
        EXPECT_EQ((std::vector<std::pair<int, int>>{{24, -24}, {24, -24}}), SentPairs());
        EXPECT_EQ("1.0", ui.Text(h, IDC_MREG_BOTTOM));
    });
    EXPECT_EQ(Bytes({0, 24, 0xFF, 0xE8}), emu.VendorItem("resist"));
}

TEST_F(RegistScalingTest, ManualStepsStopAtFiveMillimetres)
{
    SetResist(-96, 96);  // bottom -4.0 mm (-4064 um), top 4.0 mm
    RunManual([&](UiDriver& ui, HWND h) {
        EXPECT_EQ("4.0", ui.Text(h, IDC_MREG_TOP));
        EXPECT_EQ("-4.0", ui.Text(h, IDC_MREG_BOTTOM));
        // Fifteen steps from ±4.0 would pass ±5.0 after ten, so the remaining five are held at the
        // limit.
        for (int i = 0; i < 15; ++i) {
            Spin(ui, h, IDC_MREG_TOP_SPIN, 1);
            Spin(ui, h, IDC_MREG_BOTTOM_SPIN, -1);
        }
        EXPECT_EQ("5.0", ui.Text(h, IDC_MREG_TOP));
        EXPECT_EQ("-5.0", ui.Text(h, IDC_MREG_BOTTOM));
        Spin(ui, h, IDC_MREG_TOP_SPIN, -1);
        EXPECT_EQ("4.9", ui.Text(h, IDC_MREG_TOP));
        Spin(ui, h, IDC_MREG_BOTTOM_SPIN, 1);
        EXPECT_EQ("-4.9", ui.Text(h, IDC_MREG_BOTTOM));
        emu.ClearLog();
        ui.Click(h, IDC_MREG_SET);
        // 4950 and -4950 um.
        EXPECT_EQ((std::vector<std::pair<int, int>>{{-116, 116}}), SentPairs());
    });
}

TEST_F(RegistScalingTest, ManualShowsReadAndWriteErrors)
{
    SetResist(24, 24);
    // The vendor read fails once. Its error appears before the dialog, and both fields fall back
    // to 0.0.
    emu.InjectSense(EMU_VENDOR_COMMAND(kGetResist), 0x05, 0x24, 0x00, 1);
    CManualRegistAdjustDialog dlg;
    RunModalScript([&] { return dlg.DoModal(); },
                   [&](UiDriver& ui) {
                       const std::string error = ui.AnswerNextMessageBox(IDOK);
                       EXPECT_FALSE(error.empty());
                       HWND h = ui.WaitForDialog("Manual Registration Adjustment");
                       EXPECT_EQ("0.0", ui.Text(h, IDC_MREG_TOP));
                       EXPECT_EQ("0.0", ui.Text(h, IDC_MREG_BOTTOM));
                       emu.InjectSense(EMU_VENDOR_COMMAND(kSetResist), 0x05, 0x24, 0x00, 1);
                       ui.Click(h, IDC_MREG_SET);
                       // A failed Set shows the same message text as the failed read.
                       EXPECT_EQ(error, ui.AnswerNextMessageBox(IDOK));
                       ui.Click(h, IDOK);
                   },
                   10000);
}

TEST_F(RegistScalingTest, RegistDataShowsSignedValuesAndReadsBackAfterAFailedWrite)
{
    SetResist((WORD)-7, 300);
    CRegistDataDlg dlg;
    RunTranslatedDialog(dlg, CRegistDataDlg::IDD, [&](UiDriver& ui) {
        HWND h = ui.WaitForDialog("K480IITool");
        EXPECT_EQ("-7", ui.Text(h, IDC_RDATA_BOTTOM));
        EXPECT_EQ("300", ui.Text(h, IDC_RDATA_TOP));
        ui.SetText(h, IDC_RDATA_BOTTOM, "-12");
        // A non-numeric field is sent as 0. After a successful Set the pair is read back once, and
        // the fields show the device's values.
        ui.SetText(h, IDC_RDATA_TOP, "abc");
        emu.ClearLog();
        ui.Click(h, IDC_RDATA_SET);
        EXPECT_EQ((std::vector<std::pair<int, int>>{{-12, 0}}), SentPairs());
        EXPECT_EQ(1u, CountVendor(kGetResist));
        EXPECT_EQ("-12", ui.Text(h, IDC_RDATA_BOTTOM));
        EXPECT_EQ("0", ui.Text(h, IDC_RDATA_TOP));

        // A failed write is shown, then the device's pair is read back.
        ui.SetText(h, IDC_RDATA_BOTTOM, "55");
        emu.InjectSense(EMU_VENDOR_COMMAND(kSetResist), 0x05, 0x24, 0x00, 1);
        emu.ClearLog();
        // The failed write leaves the device at −12. The read-back that follows overwrites the
        // typed 55.
        ui.Click(h, IDC_RDATA_SET);
        EXPECT_FALSE(ui.AnswerNextMessageBox(IDOK).empty());
        ui.Sync();
        EXPECT_EQ(1u, CountVendor(kGetResist));
        EXPECT_EQ("-12", ui.Text(h, IDC_RDATA_BOTTOM));
        ui.Click(h, IDCANCEL);
    });
}

TEST_F(RegistScalingTest, ScalingShowsTheWordAsPercent)
{
    const struct {
        WORD word;
        const char* text;
        int slider;
    } cases[] = {
        {0x8000, "100.0 percent", 0x8000},
        {31784, "97.0 percent", 31784},
        {33752, "103.0 percent", 33752},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        SetScalingWord(c.word);
        RunScaling([&](UiDriver& ui, HWND h) {
            EXPECT_EQ(c.text, ui.Text(h, IDC_SCALING_TEXT));
            EXPECT_EQ(c.slider, (int)SendMessageA(ui.Control(h, IDC_SCALING_SLIDER), TBM_GETPOS, 0, 0));
            // The slider's range is fixed at 31784 to 33752, and its position is the scaling word
            // itself.
            EXPECT_EQ(31784, (int)SendMessageA(ui.Control(h, IDC_SCALING_SLIDER), TBM_GETRANGEMIN, 0, 0));
            EXPECT_EQ(33752, (int)SendMessageA(ui.Control(h, IDC_SCALING_SLIDER), TBM_GETRANGEMAX, 0, 0));
            ui.Click(h, IDCANCEL);
        });
    }
}

TEST_F(RegistScalingTest, ScalingSliderSetAndReset)
{
    SetScalingWord(0x8000);
    RunScaling([&](UiDriver& ui, HWND h) {
        HWND slider = ui.Control(h, IDC_SCALING_SLIDER);
        // The slider's keys move it and the text follows.
        SetFocus(nullptr);
        // HOME moves the slider to its minimum and the text follows. The page is only written by
        // Reset or OK, not by moving the slider.
        ui.PressKey(slider, VK_HOME);
        ui.Sync();
        EXPECT_EQ("97.0 percent", ui.Text(h, IDC_SCALING_TEXT));
        EXPECT_EQ(0x8000, ScalingWord());
        // Reset moves the slider and text back to 0x8000.
        ui.Click(h, IDC_SCALING_RESET);
        EXPECT_EQ("100.0 percent", ui.Text(h, IDC_SCALING_TEXT));
        EXPECT_EQ(0x8000, (int)SendMessageA(slider, TBM_GETPOS, 0, 0));
        EXPECT_EQ(0x8000, ScalingWord());
        ui.PressKey(slider, VK_END);
        ui.Sync();
        EXPECT_EQ("103.0 percent", ui.Text(h, IDC_SCALING_TEXT));
        ui.Click(h, IDOK);
    });
    // OK writes the slider's END position, 33752.
    EXPECT_EQ(33752, ScalingWord());

    // Reset writes 0x8000 at offset 44 of the settings page.
    SetScalingWord(31784);
    RunScaling([&](UiDriver& ui, HWND h) {
        // Reset writes the page at once, so Cancel afterwards still leaves 0x8000.
        ui.Click(h, IDC_SCALING_RESET);
        const std::vector<BYTE> page = Page(0x8C, 1);
        EXPECT_EQ(Bytes({0x80, 0x00}), std::vector<BYTE>(page.begin() + 44, page.begin() + 46));
        ui.Click(h, IDCANCEL);
    });
    EXPECT_EQ(0x8000, ScalingWord());
}

TEST_F(RegistScalingTest, ScalingAfterAFailedReadWritesNothingUntilMoved)
{
    SetScalingWord(0x8100);
    // The page read fails once. The text shows 0.0 and the slider sits at its minimum, and OK
    // sends nothing because the slider was never moved.
    emu.InjectSense(0x28, SENSE_INVALID_FIELD_IN_CDB, 1);  // the settings page read
    RunScaling([&](UiDriver& ui, HWND h) {
        EXPECT_EQ("0.0 percent", ui.Text(h, IDC_SCALING_TEXT));
        EXPECT_EQ(31784, (int)SendMessageA(ui.Control(h, IDC_SCALING_SLIDER), TBM_GETPOS, 0, 0));
        emu.ClearLog();
        ui.Click(h, IDOK);
    });
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(0x8100, ScalingWord());
}

TEST_F(RegistScalingTest, ScalingInBootModeTouchesNothing)
{
    SetScalingWord(0x8100);
    // In boot mode, Reset, keys and OK send no commands and change neither the text nor the slider
    // position. The flag is cleared afterwards so the page can be read for the final check.
    scanner->m_bBootMode = 1;
    RunScaling([&](UiDriver& ui, HWND h) {
        EXPECT_EQ("0.0 percent", ui.Text(h, IDC_SCALING_TEXT));
        HWND slider = ui.Control(h, IDC_SCALING_SLIDER);
        const LRESULT pos = SendMessageA(slider, TBM_GETPOS, 0, 0);
        ui.Click(h, IDC_SCALING_RESET);
        EXPECT_EQ("0.0 percent", ui.Text(h, IDC_SCALING_TEXT));
        EXPECT_EQ(pos, SendMessageA(slider, TBM_GETPOS, 0, 0));
        ui.PressKey(slider, VK_END);
        ui.Sync();
        ui.Click(h, IDOK);
    });
    scanner->m_bBootMode = 0;
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(0x8100, ScalingWord());
}
