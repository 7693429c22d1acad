// The sensor and ultrasonic pages and the checker's start dialog on the
// emulated scanner.
#include "CheckerDlg.h"
#include "CheckerPageFixture.h"
#include "DevicePages.h"
#include "PspFinalPageDlg.h"
#include "PspSensorCheckDlg.h"
#include "PspUssCheckDlg.h"

namespace {

// The sensor status words are handed to the emulator as four bytes each, high byte first (see
// Words), and read back one per poll.
const DWORD kOnWord = 0x0F400080;   // sensors operated
const DWORD kOffWord = 0x80C00080;  // sensors released

// Flattens each 32-bit word into four bytes, most significant first, so 0x0F400080 becomes 0F 40
// 00 80. An empty list gives an empty vector.
std::vector<BYTE> Words(const std::vector<DWORD>& words)
{
    std::vector<BYTE> v;
    for (DWORD w : words)
        for (int shift = 24; shift >= 0; shift -= 8)
            v.push_back((BYTE)(w >> shift));
    return v;
}

// Builds a 128-byte analog page that is zero except for level at byte 7, noise at byte 8 and the
// detect value at byte 42. The emulator serves this page for the "analogData" item.
std::vector<BYTE> UssAnalogPage(BYTE level, BYTE noise, BYTE detect)
{
    std::vector<BYTE> page(128, 0);
    page[7] = level;
    page[8] = noise;
    page[42] = detect;
    return page;
}

} // namespace

// Adds the sensor check's monitoring time and ChataCount to the ini file the fixture has just
// recreated with WaitTime=0 for every check section.
class SensorPagesTest : public CheckerPageTest {
protected:
    void SetUp() override
    {
        CheckerPageTest::SetUp();
        if (HasFatalFailure())
            return;
        // These keys go into the file before any page is built in a test, so each page finds them
        // when it reads the ini.
        SetIni("Sensor Check", "MonitoringTime", "200");
        SetIni("Sensor Check", "ChataCount", "5");
    }
    void SetSensorWords(const std::vector<DWORD>& words)
    {
        std::vector<BYTE> v = Words(words);
        // The sequence is words.size() items of 4 bytes each under "sensorStatus". An ASSERT in a
        // helper only leaves the helper, so a failure here does not stop the test.
        ASSERT_TRUE(emu.SetVendorSequence("sensorStatus", v.data(), 4, (DWORD)words.size()));
    }
    // Key-buffer pages written (WRITE(10) of data type 0x84): control flags and digit.
    std::vector<std::pair<BYTE, BYTE>> PanelWrites()
    {
        // Pairs the control flags with the digit from the data-out of each WRITE(10) to the key
        // buffer, in log order. Blocks shorter than KeyBuffer::Size are skipped.
        std::vector<std::pair<BYTE, BYTE>> out;
        for (const ScannerCommand& c : Commands())
            if (c.Opcode() == 0x2A && c.entry.cdb[2] == KeyBuffer::DataType) {
                std::vector<BYTE> d = DataOut(c);
                if (d.size() >= KeyBuffer::Size)
                    out.push_back({d[KeyBuffer::ControlFlags], d[KeyBuffer::JobNumber]});
            }
        return out;
    }
    // Counts 0xFF vendor commands whose CDB byte 2 equals code, whatever their code bytes 3 to 5
    // hold. The tests use 0x52 to tell that the sensor check is polling and 0x29 for the
    // ultrasonic check.
    size_t CountVendor(BYTE code)
    {
        size_t n = 0;
        for (const ScannerCommand& c : Commands())
            n += c.Opcode() == 0xFF && c.entry.cdb[2] == code;
        return n;
    }
};

TEST_F(SensorPagesTest, AnOnThenOffPhasePassesAndThePanelGetsItsDigitBack)
{
    // Gives the panel a digit the check must restore later. The log is cleared after this write so
    // that only the check's own key-buffer writes are counted.
    scanner->CmdSetPanel(FALSE, '3');
    emu.ClearLog();
    // Ten ON words and then one OFF word: the check sees the operated phase and then the released
    // phase.
    std::vector<DWORD> words(10, kOnWord);
    words.push_back(kOffWord);
    SetSensorWords(words);
    CPspSensorCheckDlg sensor(&results);
    CPspFinalPageDlg final(&results);
    // Reaching page 1 on its own shows that the sensor page passed and advanced without a click.
    RunWizard({&sensor, &final}, [&](UiDriver& ui, HWND h) {
        HWND hFinal = ui.WaitForActivePage(h, 1);
        EXPECT_TRUE(ui.WaitFor([&] { return ui.Text(hFinal, IDC_CHECK_RESULT_LIST) == "Sensor Check.result=OK\n"; }, 5000))
            << ui.Text(hFinal, IDC_CHECK_RESULT_LIST);
        ui.Click(ui.WizardButton(h, ID_WIZFINISH));
        ui.WaitUntilClosed(h);
    });
    EXPECT_EQ(CString("Sensor Check.result=OK\n"), results.Text());
    std::vector<std::pair<BYTE, BYTE>> writes = PanelWrites();
    // Exactly two panel writes: one when the ON phase starts and one when the check ends.
    ASSERT_EQ(2u, writes.size());
    EXPECT_EQ(std::make_pair((BYTE)KeyBuffer::ControlBlink, (BYTE)8), writes[0]) << "blinks 8 in the ON phase";
    EXPECT_EQ(std::make_pair((BYTE)0, (BYTE)3), writes[1]) << "its own digit back";
}

TEST_F(SensorPagesTest, Bit22Or7ClearNeverPasses)
{
    // The ON word is tried once with bit 22 cleared and once with bit 7 cleared. Results and log
    // are reset on each pass so that one pass cannot satisfy the other.
    for (DWORD missing : {1u << 22, 1u << 7}) {
        SCOPED_TRACE(missing);
        results.Clear();
        emu.ClearLog();
        SetSensorWords({kOnWord & ~missing});
        CPspSensorCheckDlg sensor(&results);
        CPspFinalPageDlg final(&results);
        RunWizard({&sensor, &final}, [&](UiDriver& ui, HWND h) {
            HWND hPage = ui.WaitForActivePage(h, 0);
            // Even after more than 60 status reads the page is still at index 0 with no ON-check
            // item, so the altered word was never taken as operated.
            ASSERT_TRUE(ui.WaitFor([&] { return CountVendor(0x52) > 60; }, 10000));
            EXPECT_EQ(0, ui.ActivePageIndex(h));
            EXPECT_EQ(CString(""), results.Lookup("Sensor Check.Sensor ON check"));
            // Skip while the check is still running records NG and moves to the final page.
            ui.Click(hPage, IDC_CHECK_SKIP);
            ui.WaitForActivePage(h, 1);
            // The fixture's key-state source reports Shift down only while s_shift is true. It is
            // set back afterwards so the next pass starts with Shift up.
            s_shift = true;
            ui.Click(ui.WizardButton(h, IDCANCEL));
            ui.WaitUntilClosed(h);
            s_shift = false;
        });
        // Only the page line remains; no item lines are left behind.
        EXPECT_EQ(CString("Sensor Check.result=NG\n"), results.Text());
    }
    // The destructor took the panel out of its blinking.
    std::vector<std::pair<BYTE, BYTE>> writes = PanelWrites();
    // A last write with control flags 0 means the blinking has stopped.
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(0, writes.back().first);
}

TEST_F(SensorPagesTest, UltrasonicInWindowPassesAndShowsHexValues)
{
    // Detect 4 with level 0xAB and noise 0x1F is a reading the check accepts.
    std::vector<BYTE> page = UssAnalogPage(0xAB, 0x1F, 4);
    ASSERT_TRUE(emu.SetVendorSequence("analogData", page.data(), 128, 1));
    CPspUssCheckDlg uss(&results);
    CPspFinalPageDlg final(&results);
    RunWizard({&uss, &final}, [&](UiDriver& ui, HWND h) {
        HWND hUss = ui.WaitForActivePage(h, 0);
        // Level and noise are shown as two upper-case hex digits: 0xAB gives "AB" and 0x1F gives
        // "1F".
        EXPECT_TRUE(ui.WaitFor([&] { return ui.Text(hUss, IDC_USS_LEVEL_EDIT) == "AB"; }, 5000));
        EXPECT_TRUE(ui.WaitFor([&] { return ui.Text(hUss, IDC_USS_NOISE_EDIT) == "1F"; }, 5000));
        // The passing page advances to the final page by itself.
        ui.WaitForActivePage(h, 1);
        ui.Click(ui.WizardButton(h, ID_WIZFINISH));
        ui.WaitUntilClosed(h);
    });
    EXPECT_EQ(CString("USS Check.result=OK\n"), results.Text());
}

TEST_F(SensorPagesTest, UltrasonicOutOfWindowFailsOnlyAfterItsTimeAndCount)
{
    // Level 117, noise 40 and detect 0 never pass. The page reaches the final page only once the
    // check gives up.
    std::vector<BYTE> page = UssAnalogPage(117, 40, 0);
    ASSERT_TRUE(emu.SetVendorSequence("analogData", page.data(), 128, 1));
    CPspUssCheckDlg uss(&results);
    CPspFinalPageDlg final(&results);
    RunWizard({&uss, &final}, [&](UiDriver& ui, HWND h) {
        ui.WaitForActivePage(h, 1);
        s_shift = true;
        ui.Click(ui.WizardButton(h, IDCANCEL));
        ui.WaitUntilClosed(h);
    });
    // The page line is the only record left for a failed ultrasonic check.
    EXPECT_EQ(CString("USS Check.result=NG\n"), results.Text());
    // One tick per sample, 50 ms apart: 5000 ms and more than 50 samples.
    EXPECT_GE(CountVendor(0x29), 101u);
}

TEST_F(SensorPagesTest, CheckerDialogRunsTheChosenPagesAndClearsTheKeyBuffer)
{
    // All four check boxes start ticked. Unticking every one leaves the final page as the sheet's
    // only page.
    CCheckerDlg dlg;
    INT_PTR r = RunModalScript([&] { return dlg.DoModal(); }, [&](UiDriver& ui) {
        HWND hDlg = ui.WaitForDialog("基板チェック");
        for (int id : {IDC_CHECKER_SENSOR, IDC_CHECKER_MOTOR, IDC_CHECKER_CMOS, IDC_CHECKER_FIRMWARE}) {
            EXPECT_TRUE(ui.IsChecked(hDlg, id)) << id;
            ui.SetCheck(hDlg, id, false);
        }
        // The log is cleared after the dialog opens, so the key-buffer reads counted below come
        // from the run that OK starts.
        emu.ClearLog();
        ui.Click(hDlg, IDOK);
        HWND h = ui.WaitForSheet(" checker");
        // The sheet's caption contains the title that CCheckerDlg::MakeSheetTitle builds.
        EXPECT_NE(std::string::npos, ui.Caption(h).find((LPCSTR)CCheckerDlg::MakeSheetTitle()));
        // The final page alone.
        HWND hPage = ui.WaitForActivePage(h, 0);
        EXPECT_NE(nullptr, GetDlgItem(hPage, IDC_CHECK_BIG_TEXT));
        // PSM_INDEXTOHWND gives no window for index 1, which proves the sheet has a single page.
        EXPECT_EQ(nullptr, (HWND)SendMessageA(h, PSM_INDEXTOHWND, 1, 0));
        ui.Sync();
        ui.Click(ui.WizardButton(h, ID_WIZFINISH));
        ui.WaitUntilClosed(h);
        ui.WaitUntilClosed(hDlg);
    });
    // The start dialog itself ends with IDOK once the sheet closes.
    EXPECT_EQ(IDOK, r);
    // Counts READ(10) commands (opcode 0x28) of the key-buffer data type.
    size_t keyReads = 0;
    for (const ScannerCommand& c : Commands())
        keyReads += c.Opcode() == 0x28 && c.entry.cdb[2] == KeyBuffer::DataType;
    EXPECT_GE(keyReads, 1u) << "the key buffer cleared afterwards";
}

TEST_F(SensorPagesTest, RetryAllWhileTheUltrasonicCheckRunsStartsAgainAtTheSensorPageWithNothingRecorded)
{
    // A standing clock: neither check decides until it is stopped.
    s_step = 0;
    // With s_step at 0, StepClock returns the same tick every time. No monitoring time ever
    // elapses, so each check keeps polling until it is stopped.
    SetSensorWords({kOnWord});
    std::vector<BYTE> page = UssAnalogPage(0xAB, 0x1F, 0);
    ASSERT_TRUE(emu.SetVendorSequence("analogData", page.data(), 128, 1));
    CPspSensorCheckDlg sensor(&results);
    CPspUssCheckDlg uss(&results);
    CPspFinalPageDlg final(&results);
    RunWizard({&sensor, &uss, &final}, [&](UiDriver& ui, HWND h) {
        // Skipping the running sensor check records NG, and the ultrasonic page starts next.
        ui.Click(ui.WaitForActivePage(h, 0), IDC_CHECK_SKIP);
        HWND hUss = ui.WaitForActivePage(h, 1);
        EXPECT_TRUE(HasLine("Sensor Check.result=NG"));
        emu.ClearLog();
        // The log is cleared first, so these reads can only come from the ultrasonic check.
        ASSERT_TRUE(ui.WaitFor([&] { return CountVendor(0x29) > 3; }, 10000)) << "the ultrasonic check runs";
        ui.Click(hUss, IDC_CHECK_RETRY_ALL);
        // The stopped check's finished message has been taken by now; the
        // sensor check runs again and goes on running.
        emu.ClearLog();
        // The sensor check has started again on page 0.
        ASSERT_TRUE(ui.WaitFor([&] { return CountVendor(0x52) > 3; }, 10000));
        ui.Sync();
        // Polling that goes on after this snapshot shows the restarted check is still running and
        // not left over from before.
        const size_t reads = CountVendor(0x52);
        ASSERT_TRUE(ui.WaitFor([&] { return CountVendor(0x52) > reads + 3; }, 10000)) << "the sensor check was stopped";
        EXPECT_EQ(0, ui.ActivePageIndex(h));
        // Retry all removed the earlier NG line, and the restarted check has recorded nothing yet.
        EXPECT_EQ(CString(""), results.Text());
        EXPECT_EQ("", ui.Text(ui.ActivePage(h), IDC_CHECK_RESULT_LIST));
        ui.Click(ui.WizardButton(h, IDCANCEL));
        ui.WaitUntilClosed(h);
    });
    EXPECT_EQ(CString(""), results.Text()) << "a check ended by Cancel records nothing";
}
