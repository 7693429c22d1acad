// The motor, firmware and final pages on the emulated scanner.
#include "CheckerPageFixture.h"
#include "FirmwareAreas.h"
#include "FlashChecksum.h"
#include "PspFinalPageDlg.h"
#include "PspFirmwareVersionCheckDlg.h"
#include "PspMotorCheckDlg.h"
#include "PspUssCheckDlg.h"
#include "PageActivationClick.h"

#include <cstdio>

namespace {

// The vendor parameter kind and code the motor page reads its speed with; `CountKindAndCode`
// counts reads by this pair, and `EMU_VENDOR_PARAMETER` targets the same pair to fail a read.
const BYTE kSpeedKind = 0x80;
const DWORD kSpeedCode = 0xAE;

// Packs each speed big-endian, two bytes per reading, to match the 2-byte records of the
// `motorSpeed` sequence: 300 (0x012C) becomes {0x01, 0x2C}. An empty list gives an empty vector
// and a sequence of zero readings.
std::vector<BYTE> Speeds(const std::vector<WORD>& speeds)
{
    std::vector<BYTE> v;
    for (WORD s : speeds) {
        v.push_back((BYTE)(s >> 8));
        v.push_back((BYTE)s);
    }
    return v;
}

} // namespace

class MotorPageTest : public CheckerPageTest {};

TEST_F(MotorPageTest, SkipInTheFirstSecondCallsTheCheckOff)
{
    // The motor would pass and move on; the ultrasonic page after it runs
    // until it is stopped (a standing clock).
    SetIni("Motor Check", "Motor Check Speed Min", "250");
    SetIni("Motor Check", "Motor Check Speed Max", "350");
    // A standing clock: the ultrasonic page never reaches its times, so it stays active and the
    // page index can still be checked after the sleep.
    s_step = 0;
    std::vector<BYTE> page(128, 0);
    page[7] = 0xAB;
    page[8] = 0x1F;
    // One 128-byte analog page for the ultrasonic page, repeated; only two of its bytes are set.
    ASSERT_TRUE(emu.SetVendorSequence("analogData", page.data(), 128, 1));
    emu.ClearLog();
    CPspMotorCheckDlg motor(&results);
    CPspUssCheckDlg uss(&results);
    CPspFinalPageDlg final(&results);
    // Clicks Skip on page 0 as soon as that page is activated, inside the second before the motor
    // check starts.
    PageActivationClick skip(0, IDC_CHECK_SKIP);
    ASSERT_TRUE(skip.Installed());
    RunWizard({&motor, &uss, &final}, [&](UiDriver& ui, HWND h) {
        ui.WaitForActivePage(h, 1);
        EXPECT_EQ(1, skip.Clicks());
        // Well past the motor page's start 1 s after its activation.
        ::Sleep(3000);
        ui.Sync();
        EXPECT_EQ(1, ui.ActivePageIndex(h));
        EXPECT_EQ(CString(""), results.Text());
        ui.Click(ui.WizardButton(h, IDCANCEL));
        ui.WaitUntilClosed(h);
    });
    // Neither a 3-byte 0x50 motor order nor a speed read was sent, so the Skip came before the
    // check began; Skip itself recorded nothing.
    EXPECT_TRUE(VendorDataOut(0x50, 3).empty()) << "no motor command after the Skip";
    EXPECT_EQ(0u, CountKindAndCode(kSpeedKind, kSpeedCode));
    EXPECT_EQ(CString(""), results.Text());
}

TEST_F(MotorPageTest, SpeedWindow)
{
    struct Case {
        const char* name;
        int min, max;
        std::vector<WORD> speeds;  // empty: the speed the motor was started with (300)
        bool ok;
        // Expected speed reads: ten in-window readings in a row pass, and a run that never gets
        // there ends NG after 29. In the break case the 10th reading (200) is out, and ten more
        // from the 11th make 20.
        size_t reads;
    } cases[] = {
        {"ten in-window speeds", 250, 350, {}, true, 10},
        {"a speed equal to Max is outside", 0, 300, {}, false, 29},
        {"alternating speeds never pass", 250, 350, {300, 400, 300, 400, 300, 400, 300, 400, 300, 400, 300, 400, 300, 400, 300, 400, 300, 400, 300, 400, 300, 400, 300, 400, 300, 400, 300, 400, 300, 400}, false, 29},
        {"a break restarts the count", 250, 350, {300, 300, 300, 300, 300, 300, 300, 300, 300, 200, 300}, true, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        results.Clear();
        // Each case writes both limits, so no case inherits the previous one's window.
        SetIni("Motor Check", "Motor Check Speed Min", std::to_string(c.min));
        SetIni("Motor Check", "Motor Check Speed Max", std::to_string(c.max));
        std::vector<BYTE> seq = Speeds(c.speeds);
        // The readings are passed with a record size of 2 and their count; a count of zero leaves
        // the motor at the speed it was ordered.
        ASSERT_TRUE(emu.SetVendorSequence("motorSpeed", seq.data(), 2, (DWORD)c.speeds.size()));
        emu.ClearLog();
        CPspMotorCheckDlg motor(&results);
        CPspFinalPageDlg final(&results);
        RunWizard({&motor, &final}, [&](UiDriver& ui, HWND h) {
            HWND hPage = ui.WaitForActivePage(h, 0);
            // Up to 29 readings of the emulated device, each a round trip
            // through its shared state: on a loaded machine that takes a while.
            ASSERT_TRUE(ui.WaitFor([&] { return !results.Lookup("Motor Check").IsEmpty(); }, 60000));
            ui.Sync();
            // Only an OK moves the wizard on to the final page; an NG leaves it on the motor page.
            EXPECT_EQ(c.ok ? 1 : 0, ui.ActivePageIndex(h));
            // Retry all is hidden on this page yet stays enabled, so `ButtonLive` is false while
            // `IsWindowEnabled` is true.
            EXPECT_TRUE(ButtonLive(hPage, IDC_CHECK_RETRY_ALL) == false);  // hidden on this page
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hPage, IDC_CHECK_RETRY_ALL)));
            // With Shift held, Cancel closes the wizard even after an NG; it is released so the
            // next case starts without it.
            s_shift = true;
            ui.Click(ui.WizardButton(h, IDCANCEL));
            ui.WaitUntilClosed(h);
            s_shift = false;
        }, 90000);
        EXPECT_EQ(std::string(c.ok ? "OK" : "NG"), (LPCSTR)results.Lookup("Motor Check"));
        EXPECT_EQ(c.reads, CountKindAndCode(kSpeedKind, kSpeedCode));
        EXPECT_EQ(0, MainMotorSpeed()) << "the motor stands still afterwards";
        std::vector<std::vector<BYTE>> orders = VendorDataOut(0x50, 3);
        ASSERT_EQ(2u, orders.size());
        // The start order carries the speed 300 as 0x01 0x2C followed by the flag byte; the stop
        // order is all zeros.
        EXPECT_EQ(Bytes({0x01, 0x2C, 0x01}), orders[0]) << "speed 300, flag B";
        EXPECT_EQ(Bytes({0, 0, 0}), orders[1]);
        // Clears the sequence so the next case, or the next test, reads the default speed again.
        emu.SetVendorSequence("motorSpeed", nullptr, 2, 0);
    }
}

TEST_F(MotorPageTest, ADeviceErrorIsShownAndRecordsNGWithTheMotorStopped)
{
    SetIni("Motor Check", "Motor Check Speed Min", "250");
    SetIni("Motor Check", "Motor Check Speed Max", "350");
    // The first speed read fails with the injected sense data: one read, an error box, NG, and the
    // motor still stopped.
    emu.InjectSense(EMU_VENDOR_PARAMETER(kSpeedKind, kSpeedCode), 4, 0x44, 0, 1);
    CPspMotorCheckDlg motor(&results);
    CPspFinalPageDlg final(&results);
    RunWizard({&motor, &final}, [&](UiDriver& ui, HWND h) {
        HWND hPage = ui.WaitForActivePage(h, 0);
        // Armed before the box appears, so the page's error box cannot hold the worker and the
        // result.
        ui.AnswerNextMessageBox(IDOK);
        ASSERT_TRUE(ui.WaitFor([&] { return !results.Lookup("Motor Check").IsEmpty(); }, 10000));
        ui.Sync();
        EXPECT_EQ(0, ui.ActivePageIndex(h));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hPage, IDC_CHECK_RETRY_ALL)));
        s_shift = true;
        ui.Click(ui.WizardButton(h, IDCANCEL));
        ui.WaitUntilClosed(h);
    });
    EXPECT_TRUE(HasLine("Motor Check.result=NG"));
    EXPECT_EQ(0, MainMotorSpeed());
    EXPECT_EQ(1u, CountKindAndCode(kSpeedKind, kSpeedCode));
    EXPECT_EQ(2u, VendorDataOut(0x50, 3).size()) << "started and stopped";
}

// The wait after the check runs on a timer: the window answers through it,
// and leaving the page in it records nothing (the motor stands still).
TEST_F(MotorPageTest, TheWindowAnswersInTheLastWaitAndLeavingItRecordsNothing)
{
    SetIni("Motor Check", "Motor Check Speed Min", "250");
    SetIni("Motor Check", "Motor Check Speed Max", "350");
    // A ten-minute last wait keeps the worker in it for the whole test.
    SetIni("Motor Check", "WaitTime", "600000");
    emu.ClearLog();
    CPspMotorCheckDlg motor(&results);
    CPspFinalPageDlg final(&results);
    RunWizard({&motor, &final}, [&](UiDriver& ui, HWND h) {
        HWND hPage = ui.WaitForActivePage(h, 0);
        ASSERT_TRUE(ui.WaitFor([&] {
            // Two motor orders (start and stop) plus Retry all enabled show the check is done and
            // the page is in its last wait.
            return VendorDataOut(0x50, 3).size() == 2 && IsWindowEnabled(GetDlgItem(hPage, IDC_CHECK_RETRY_ALL));
        }, 60000)) << "the motor was started and stopped";
        ui.Sync(); // answered while the page waits
        EXPECT_EQ(0, ui.ActivePageIndex(h));
        // Nothing is recorded while the page waits.
        EXPECT_EQ(CString(""), results.Text());
        s_shift = true;
        ui.Click(ui.WizardButton(h, IDCANCEL));
        ui.WaitUntilClosed(h);
        s_shift = false;
    }, 90000);
    EXPECT_EQ(CString(""), results.Text());
    // All ten readings were in the window, yet leaving in the wait still records no result.
    EXPECT_EQ(10u, CountKindAndCode(kSpeedKind, kSpeedCode));
    EXPECT_EQ(0, MainMotorSpeed());
}

TEST(FirmwareAreaLine, ComparesByteForByteWithTheLowerCaseForm)
{
    // `ng` is set when the expected text differs in any byte from the lower-case `%08x` form:
    // upper case, a wrong length or other text all fail. The line always shows the device's value.
    struct Case {
        DWORD checksum;
        const char* expected;
        const char* line;
        bool ng;
    } cases[] = {
        {0x0123abcd, "0123abcd", "MAIN = 0123abcd ............. OK!\r\n", false},
        {0x0123abcd, "0123ABCD", "MAIN = 0123abcd ########NG########\r\n", true},
        {0x00012345, "00012345", "MAIN = 00012345 ............. OK!\r\n", false},
        {0x00012345, "????", "MAIN = 00012345 ########NG########\r\n", true},
        {0x00012345, "0001234", "MAIN = 00012345 ########NG########\r\n", true},
    };
    for (const Case& c : cases) {
        bool ng = false;
        EXPECT_EQ(std::string(c.line), (LPCSTR)FormatFirmwareAreaLine("MAIN", c.checksum, c.expected, &ng));
        EXPECT_EQ(c.ng, ng) << c.expected;
    }
    // An area name the table does not know throws a `CCmdError`; `CatchCmdError` hands back the
    // caught error, and the `unique_ptr` owns it.
    std::unique_ptr<CCmdError> e(CatchCmdError([] { FindFirmwareArea("FLASH"); }));
    ASSERT_TRUE(e);
    EXPECT_EQ(CString("SOFTWARE ERROR : Unknown Device Id"), e->GetErrorMessage());
}

class FirmwarePageTest : public CheckerPageTest {
protected:
    // The checksum the device gives for each area, as "%08x".
    std::vector<std::string> AreaChecksums()
    {
        std::vector<std::string> out;
        size_t n = 0;
        // Reads each area from the emulated flash and adds its bytes with `ChecksumAdd` from zero,
        // giving the same eight lower-case hex digits the page compares against.
        const FirmwareArea* areas = GetFirmwareAreas(&n);
        for (size_t i = 0; i < n; ++i) {
            std::vector<BYTE> bytes(areas[i].dwLength);
            EXPECT_TRUE(emu.GetFlash(areas[i].dwStart, bytes.data(), (DWORD)bytes.size()));
            char text[16];
            std::snprintf(text, sizeof text, "%08lx",
                          (unsigned long)TxFlash::ChecksumAdd(0, bytes.data(), bytes.size()));
            out.push_back(text);
        }
        return out;
    }
    void WriteExpected(const std::vector<std::string>& values)
    {
        // Value i is written under `names[i]`, so the values must come in the area table's order
        // and number at most four.
        const char* names[] = {"MAIN", "BOOT", "ZENTAP1", "ZENTAP2"};
        for (size_t i = 0; i < values.size(); ++i)
            SetIni("Firmware Version Check", names[i], values[i]);
    }
    // Runs firmware and final pages; TRUE when the firmware page moved on.
    void Run(bool answerBox)
    {
        // The box of a device error, owned by the page, keeps the sheet
        // disabled until it is answered.
        m_beforeSheet = [answerBox](UiDriver& ui) {
            // A device error's message box keeps the sheet disabled until answered, so it is
            // answered before the sheet's script runs.
            if (answerBox) {
                EXPECT_NE(std::string(), ui.AnswerNextMessageBox(IDOK));
            }
        };
        CPspFirmwareVersionCheckDlg firmware(&results);
        CPspFinalPageDlg final(&results);
        RunWizard({&firmware, &final}, [&](UiDriver& ui, HWND h) {
            // An OK and an NG both move the firmware page on, so the script always waits on the
            // final page.
            HWND hFinal = ui.WaitForActivePage(h, 1);
            ui.Sync();
            EXPECT_TRUE(ButtonLive(h, ID_WIZFINISH));
            (void)hFinal;
            // After an NG, Finish closes the wizard only with Shift held.
            s_shift = true;
            ui.Click(ui.WizardButton(h, ID_WIZFINISH));
            ui.WaitUntilClosed(h);
        });
    }
};

TEST_F(FirmwarePageTest, MatchingChecksumsRecordOK)
{
    const BYTE code[] = {0x4E, 0x75, 0xAB, 0xCD};
    // Writing these bytes into flash changes the area sums the expected values are then taken
    // from.
    ASSERT_TRUE(emu.SetFlash(0x10010000, code, sizeof code));
    WriteExpected(AreaChecksums());
    Run(false);
    EXPECT_EQ(CString("Firmware Version Check.result=OK\n"), results.Text());
    // One 0xB2/0x0C data read per area, four areas in all.
    EXPECT_EQ(4u, VendorDataOut(0xB2, 0x0C).size());
}

TEST_F(FirmwarePageTest, AnUpperCaseValueWithALetterIsNG)
{
    std::vector<std::string> sums = AreaChecksums();
    // A checksum with a letter digit, written in upper case.
    const BYTE code[] = {0x0F};
    // The single byte 0x0F changes flash so that the sum at index 1, written under BOOT, holds a
    // letter digit.
    ASSERT_TRUE(emu.SetFlash(0x10000000, code, 1));
    sums = AreaChecksums();
    std::string upper = sums[1];
    for (char& ch : upper)
        ch = (char)toupper((unsigned char)ch);
    ASSERT_NE(upper, sums[1]) << "the checksum must hold a letter";
    // The value now differs from the device's sum only in case, and the byte-for-byte compare
    // makes that NG.
    sums[1] = upper;
    WriteExpected(sums);
    Run(false);
    EXPECT_EQ(CString("Firmware Version Check.result=NG\n"), results.Text());
}

TEST_F(FirmwarePageTest, ADeviceErrorPartWayIsNG)
{
    WriteExpected(AreaChecksums());
    // The checksum command fails once: the first area's read is sent, then the page stops with NG.
    emu.InjectSense(EMU_VENDOR_COMMAND(0xB3), 4, 0x44, 0, 1);
    Run(true);
    EXPECT_EQ(CString("Firmware Version Check.result=NG\n"), results.Text());
    EXPECT_EQ(1u, VendorDataOut(0xB2, 0x0C).size()) << "the other areas are skipped";
}

// The page's last wait is held until the operator leaves: Cancel in it
// closes the wizard at once instead of waiting the ten minutes out.
TEST_F(FirmwarePageTest, CancelInTheLastWaitClosesAtOnce)
{
    WriteExpected(AreaChecksums());
    SetIni("Firmware Version Check", "WaitTime", "600000");
    CPspFirmwareVersionCheckDlg firmware(&results);
    CPspFinalPageDlg final(&results);
    const INT_PTR r = RunWizard({&firmware, &final}, [&](UiDriver& ui, HWND h) {
        HWND hPage = ui.WaitForActivePage(h, 0);
        // Recorded and Retry all enabled: the worker is in its last wait.
        ASSERT_TRUE(ui.WaitFor([&] { return !results.Lookup("Firmware Version Check").IsEmpty(); }, 15000));
        // A recorded result plus Retry all enabled means the worker sits in its ten-minute last
        // wait.
        ASSERT_TRUE(ui.WaitFor([&] { return IsWindowEnabled(GetDlgItem(hPage, IDC_CHECK_RETRY_ALL)) != FALSE; },
                               15000));
        ui.Click(ui.WizardButton(h, IDCANCEL));
        ui.WaitUntilClosed(h);
    }, 60000);
    // Cancel ended the sheet at once, well inside the script's 60-second limit.
    EXPECT_EQ(IDCANCEL, r);
}

class FinalPageTest : public CheckerPageTest {};

TEST_F(FinalPageTest, AllOKShowsTheRevisionAndFinishCloses)
{
    // The final page's verdict comes from the result set alone: a single OK is enough for OK.
    results.Record("Motor Check", "OK");
    CPspFinalPageDlg final(&results);
    INT_PTR r = RunWizard({&final}, [&](UiDriver& ui, HWND h) {
        HWND hPage = ui.WaitForActivePage(h, 0);
        ui.Sync();
        EXPECT_EQ(std::string("Ver. ") + (LPCSTR)scanner->m_strFirmwareRevision + "\n OK!",
                  (LPCSTR)final.GetVerdictText());
        // The status line shows the scanner's product text, and Skip is disabled on the final
        // page.
        EXPECT_TRUE(ui.WaitFor([&] { return ui.Text(hPage, IDC_CHECK_STATUS) == (LPCSTR)scanner->m_strProduct; }, 5000));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hPage, IDC_CHECK_SKIP)));
        ui.Click(ui.WizardButton(h, ID_WIZFINISH));
        ui.WaitUntilClosed(h);
    });
    EXPECT_EQ(ID_WIZFINISH, r);
}

TEST_F(FinalPageTest, AfterAnNGOnlyShiftLetsTheWizardClose)
{
    // A single NG in the set turns the verdict to NG and locks the wizard open.
    results.Record("Motor Check", "NG");
    CPspFinalPageDlg final(&results);
    INT_PTR r = RunWizard({&final}, [&](UiDriver& ui, HWND h) {
        ui.WaitForActivePage(h, 0);
        ui.Sync();
        EXPECT_EQ(std::string("Ver. ") + (LPCSTR)scanner->m_strFirmwareRevision + "\n NG!",
                  (LPCSTR)final.GetVerdictText());
        ui.Click(ui.WizardButton(h, ID_WIZFINISH));
        ui.Sync();
        ui.Click(ui.WizardButton(h, IDCANCEL));
        ui.Sync();
        // Neither Finish nor Cancel without Shift closed the sheet.
        EXPECT_TRUE(IsWindow(h) && IsWindowVisible(h)) << "still open";
        EXPECT_EQ(0, ui.ActivePageIndex(h));
        // Shift held makes Cancel close the sheet, and the wizard returns `IDCANCEL`.
        s_shift = true;
        ui.Click(ui.WizardButton(h, IDCANCEL));
        ui.WaitUntilClosed(h);
    });
    EXPECT_EQ(IDCANCEL, r);
}
