// The device check dialog on the emulated scanner: one row and two log
// lines per component, the serial number shown, cut to 15 characters when
// set and emptied by an empty edit, nothing read in boot mode, device
// errors shown, and Enter in the serial field ignored.
#include "CheckDeviceDlg.h"
#include "SenseCodes.h"
#include "DebugLog.h"
#include "DevicePages.h"
#include "DeviceDialogFixture.h"

#include <commctrl.h>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Tests of the device check dialog against the emulated scanner, plus a direct test of the serial
// field builder. Each test's SetUp points the debug log at a file named for this process, and
// TearDown closes and deletes it, so LogText reads only the lines this test's dialog wrote.
// SetSerial rewrites the serial bytes in counter page 0x8C and then clears the emulator's command
// log, so CountOpcode and Commands see only what the dialog sent afterwards. Run opens the dialog,
// hands its window to a script and clicks Close unless bClose is false. Results are compared as
// 16-byte fields built by Field.
class CheckDeviceDialogTest : public DeviceDialogTest {
protected:
    void SetUp() override
    {
        DeviceDialogTest::SetUp();
        // A fatal failure in the base setup leaves no usable emulator, so the log file is not set
        // up.
        if (HasFatalFailure())
            return;
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        // The process id in the name keeps test processes that run side by side from sharing one
        // log.
        m_log = std::string(dir) + "checkdevice-" + std::to_string(GetCurrentProcessId()) + ".log";
        SetDebugLogFile(m_log.c_str());
    }
    void TearDown() override
    {
        SetDebugLogFile("");
        DeleteFileA(m_log.c_str());
        DeviceDialogTest::TearDown();
    }

    void SetSerial(const std::string& text)
    {
        std::vector<BYTE> p = Page(0x8C, 0);
        ASSERT_EQ(128u, p.size());
        // The whole 16-byte field is zeroed first, so a shorter serial leaves no old bytes behind:
        // "SN-1" is followed by 12 zero bytes.
        memset(p.data() + CounterPage::SerialNumber, 0, 16);
        memcpy(p.data() + CounterPage::SerialNumber, text.data(), text.size());
        SetPage(0x8C, 0, p);
        // Without this, the page write above would be counted by tests that check how many write
        // commands the dialog sent.
        emu.ClearLog();
    }
    std::vector<BYTE> SerialField() const
    {
        std::vector<BYTE> p = Page(0x8C, 0);
        return std::vector<BYTE>(p.begin() + CounterPage::SerialNumber, p.begin() + CounterPage::SerialNumber + 16);
    }
    std::string LogText() const
    {
        std::ifstream f(m_log, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }

    // Returns the dialog's result; with bClose false the script must end the dialog itself, as the
    // Enter test does.
    INT_PTR Run(const std::function<void(UiDriver&, HWND)>& script, bool bClose = true)
    {
        CCheckDeviceDlg dlg;
        return RunTranslatedDialog(dlg, CCheckDeviceDlg::IDD, [&](UiDriver& ui) {
            HWND h = ui.WaitForDialog("Check Device");
            script(ui, h);
            if (bClose)
                ui.Click(h, IDC_CHECK_DEVICE_CLOSE);
        });
    }

    std::string m_log;
};

std::vector<BYTE> Field(const std::string& text)
{
    // The expected layout of the 16-byte field: the text first, then zeros, so "A" gives 'A' and
    // 15 zero bytes.
    std::vector<BYTE> f(16, 0);
    memcpy(f.data(), text.data(), text.size());
    return f;
}

} // namespace

TEST(SerialNumberField, KeepsAtMost15CharactersAndEndsWithZero)
{
    const struct {
        const char* text;
        std::string stored;
    } cases[] = {
        {"", ""},
        {"A", "A"},
        {"123456789012345", "123456789012345"},
        {"1234567890123456", "123456789012345"},
        {"12345678901234567890", "123456789012345"},
    };
    for (const auto& c : cases) {
        BYTE field[16];
        // The 0xEE fill exposes any byte the builder leaves unwritten; the empty case expects all
        // 16 bytes to be zero.
        memset(field, 0xEE, sizeof field);
        MakeSerialNumberField(c.text, field);
        EXPECT_EQ(Field(c.stored), std::vector<BYTE>(field, field + 16)) << c.text;
    }
}

TEST_F(CheckDeviceDialogTest, ListsEachComponentWithItsVersionAndLogsThem)
{
    ASSERT_TRUE(emu.SetDeviceVersion(0, "MainFirm", "1.07.001"));
    ASSERT_TRUE(emu.SetDeviceVersion(1, "SubFirm", "2.10"));
    ASSERT_TRUE(emu.SetDeviceVersion(2, "BootFirm", "0.99"));
    // Component 3 has no name or version, and the test expects the dialog to stop there with three
    // rows.
    ASSERT_TRUE(emu.SetDeviceVersion(3, nullptr, nullptr));
    SetSerial("SN-0042");
    Run([&](UiDriver& ui, HWND h) {
        ASSERT_EQ(3, ui.ListItemCount(h, IDC_CHECK_DEVICE_LIST));
        const char* rows[3][2] = {{"MainFirm", "1.07.001"}, {"SubFirm", "2.10"}, {"BootFirm", "0.99"}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(rows[i][0], ui.ListItemText(h, IDC_CHECK_DEVICE_LIST, i, 0));
            EXPECT_EQ(rows[i][1], ui.ListItemText(h, IDC_CHECK_DEVICE_LIST, i, 1));
        }
        HWND hList = ui.Control(h, IDC_CHECK_DEVICE_LIST);
        EXPECT_TRUE(SendMessageA(hList, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_GRIDLINES);
        RECT rc;
        GetClientRect(hList, &rc);
        const int w = rc.right;
        // The two columns split the client width, the second taking the odd pixel: a width of 301
        // gives 150 and 151.
        EXPECT_EQ(w / 2, (int)SendMessageA(hList, LVM_GETCOLUMNWIDTH, 0, 0));
        EXPECT_EQ(w - w / 2, (int)SendMessageA(hList, LVM_GETCOLUMNWIDTH, 1, 0));
        char title[32] = "";
        LVCOLUMNA col = {};
        col.mask = LVCF_TEXT;
        col.pszText = title;
        col.cchTextMax = sizeof title;
        SendMessageA(hList, LVM_GETCOLUMNA, 1, (LPARAM)&col);
        EXPECT_STREQ("Version", title);
        EXPECT_EQ("SN-0042", ui.Text(h, IDC_CHECK_DEVICE_SERIAL));
    });
    const std::string log = LogText();
    size_t pos = 0;
    int lines = 0;
    for (const char* line : {"DeviceName = MainFirm\r\n", "Version = 1.07.001\r\n", "DeviceName = SubFirm\r\n",
                             "Version = 2.10\r\n", "DeviceName = BootFirm\r\n", "Version = 0.99\r\n"}) {
        // Searching from just past the previous match requires the six lines to appear in this
        // order.
        size_t at = log.find(line, pos);
        EXPECT_NE(std::string::npos, at) << line;
        if (at != std::string::npos) {
            pos = at + 1;
            ++lines;
        }
    }
    EXPECT_EQ(6, lines);
    // Starting 20 characters on clears the last matched line, so any further DeviceName line means
    // a component was logged twice or too many.
    EXPECT_EQ(std::string::npos, log.find("DeviceName = ", pos + 20));
    // Components 0 to 3 were asked for, no further.
    size_t asked = 0;
    for (const ScannerCommand& c : Commands())
        asked += c.Opcode() == 0xFF && c.entry.cdb[2] == 0xCF;
    EXPECT_EQ(4u, asked);
}

TEST_F(CheckDeviceDialogTest, AScannerWithoutComponentsGivesAnEmptyList)
{
    ASSERT_TRUE(emu.SetDeviceVersion(0, nullptr, nullptr));
    Run([&](UiDriver& ui, HWND h) { EXPECT_EQ(0, ui.ListItemCount(h, IDC_CHECK_DEVICE_LIST)); });
    EXPECT_EQ(std::string::npos, LogText().find("DeviceName = "));
}

TEST_F(CheckDeviceDialogTest, SetStoresAtMost15CharactersAndShowsWhatTheScannerHolds)
{
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO"},
        {"", ""},
        {"K480-77", "K480-77"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts from the same old serial, so no case depends on the one before it.
        SetSerial("OLD-SERIAL-0001");
        const std::vector<BYTE> before = Page(0x8C, 0);
        Run([&](UiDriver& ui, HWND h) {
            EXPECT_EQ("OLD-SERIAL-0001", ui.Text(h, IDC_CHECK_DEVICE_SERIAL));
            ui.SetText(h, IDC_CHECK_DEVICE_SERIAL, c.typed);
            ui.Click(h, IDC_CHECK_DEVICE_SET);
            EXPECT_EQ(c.shown, ui.Text(h, IDC_CHECK_DEVICE_SERIAL));
        });
        EXPECT_EQ(Field(c.shown), SerialField());
        std::vector<BYTE> expected = before;
        memcpy(expected.data() + CounterPage::SerialNumber, Field(c.shown).data(), 16);
        // The whole page is compared, so Set may change only the serial field.
        EXPECT_EQ(expected, Page(0x8C, 0));
        // Exactly one write (0x2A) per Set.
        EXPECT_EQ(1u, CountOpcode(0x2A));
    }
}

TEST_F(CheckDeviceDialogTest, BootModeShowsAnEmptyFieldWithoutReading)
{
    SetSerial("SN-BOOT");
    scanner->m_bBootMode = 1;
    Run([&](UiDriver& ui, HWND h) { EXPECT_EQ("", ui.Text(h, IDC_CHECK_DEVICE_SERIAL)); });
    scanner->m_bBootMode = 0;
    // Zero READ (0x28) commands means the dialog read nothing in boot mode.
    EXPECT_EQ(0u, CountOpcode(0x28));
}

TEST_F(CheckDeviceDialogTest, AFailedReadInSetIsShownAndWritesNothing)
{
    SetSerial("SN-1");
    Run([&](UiDriver& ui, HWND h) {
        ui.SetText(h, IDC_CHECK_DEVICE_SERIAL, "SN-2");
        // The next READ (0x28) fails once with not ready, so Set fails before it writes.
        emu.InjectSense(0x28, SENSE_NOT_READY, 1);
        ui.Click(h, IDC_CHECK_DEVICE_SET);
        HWND hBox = ui.WaitForMessageBox();
        EXPECT_FALSE(ui.MessageBoxText(hBox).empty());
        EXPECT_EQ("K480IITool", ui.Caption(hBox));
        ui.AnswerMessageBox(hBox, IDOK);
        EXPECT_EQ("SN-2", ui.Text(h, IDC_CHECK_DEVICE_SERIAL));
    });
    // The failed read stopped Set before any write, and the typed text stays in the field.
    EXPECT_EQ(0u, CountOpcode(0x2A));
    EXPECT_EQ(Field("SN-1"), SerialField());
}

TEST_F(CheckDeviceDialogTest, EnterInTheSerialFieldDoesNothing)
{
    SetSerial("SN-1");
    const INT_PTR result = Run(
        [&](UiDriver& ui, HWND h) {
            ui.Type(h, IDC_CHECK_DEVICE_SERIAL, "NEW");
            ui.PressKey(VK_RETURN);
            EXPECT_TRUE(IsWindowVisible(h));
            EXPECT_EQ("NEW", ui.Text(h, IDC_CHECK_DEVICE_SERIAL));
            EXPECT_EQ(ui.Control(h, IDC_CHECK_DEVICE_SERIAL), ui.Focus());
            // Elsewhere Enter ends the dialog as OK.
            ui.PressKey(ui.Control(h, IDC_CHECK_DEVICE_LIST), VK_RETURN);
            // Enter in the list ends the dialog; Run was given false, so it does not click Close
            // on a closed window.
            ui.WaitUntilClosed(h);
        },
        false);
    // The dialog ended as OK, through Enter in the list.
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(0u, CountOpcode(0x2A));
    EXPECT_EQ(Field("SN-1"), SerialField());
}
