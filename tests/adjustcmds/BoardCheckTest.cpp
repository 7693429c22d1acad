// "&Board Check...": the device-information read, the wizard's pages (the
// ultrasonic page only for a "7720"), and the key buffer cleared after it.
#include "AdjustCommandFixture.h"
#include "CheckerClock.h"
#include "SenseCodes.h"
#include "CheckerIni.h"
#include "CheckerKeyState.h"
#include "DevicePages.h"
#include "PageActivationClick.h"

namespace {

// The exact command block the board check must send first; the ultrasonic test compares it with
// the first entry of the emulator's log, which was cleared just before the click.
const std::vector<BYTE> kBoardCheckInquiry = {0x12, 0x01, 0xF0, 0x00, 0x30, 0x00};

// A page's kind comes only from which control it holds, so any page with neither control counts as
// Other, whatever it shows.
enum class PageKind { Sensor, Ultrasonic, Other };

// The sensor control is checked first, so a page holding both controls would be taken as Sensor.
PageKind KindOf(HWND hPage)
{
    if (GetDlgItem(hPage, IDC_SENSOR_PIC_31))
        return PageKind::Sensor;
    if (GetDlgItem(hPage, IDC_USS_LEVEL_EDIT))
        return PageKind::Ultrasonic;
    return PageKind::Other;
}

// Each test starts from an ini file that holds only the WaitTime entries written in SetUp, and
// that file is removed again in TearDown.
class BoardCheckTest : public AdjustCommandTest {
protected:
    void SetUp() override
    {
        AdjustCommandTest::SetUp();
        // After a fatal failure in the base SetUp, the ini path is not read and no file is
        // written.
        if (HasFatalFailure())
            return;
        // Deleting the file first keeps settings from an earlier run out of the wizard. The motor
        // test later adds its speed limits to this same file.
        m_ini = (LPCSTR)GetToolIniPath();
        ::DeleteFileA(m_ini.c_str());
        // Each of the five check sections gets a WaitTime of 0; the failed write of any one of
        // them ends SetUp.
        for (const char* section : {"Sensor Check", "USS Check", "Motor Check", "CMOS Check", "Firmware Version Check"})
            ASSERT_TRUE(::WritePrivateProfileStringA(section, "WaitTime", "0", m_ini.c_str()));
    }
    void TearDown() override
    {
        ::DeleteFileA(m_ini.c_str());
        AdjustCommandTest::TearDown();
    }
    void BecomeProduct(const char* pszProduct)
    {
        // Unloads the device, gives the emulator the new product string and probes again. The Find
        // check makes sure the tool picked up the new name before a test relies on it to choose
        // pages.
        scanner->UnloadDevice();
        ASSERT_TRUE(emu.SetIdentity("TARVO", pszProduct, "1.00"));
        ASSERT_TRUE(Probe());
        ASSERT_NE(-1, scanner->m_strProduct.Find(pszProduct));
    }

    // Runs the board check with a failing INQUIRY or not; the kind of the
    // wizard's first two pages and the boxes shown before the wizard.
    std::vector<PageKind> RunBoardCheck(bool inquiryFails, std::vector<std::string>& boxes)
    {
        std::vector<PageKind> pages;
        RunWithRole(RoleAdmin, [&](UiDriver& ui, HWND h) {
            emu.ClearLog();
            // The failure is injected for one INQUIRY only. The tool then shows a box before the
            // wizard, which is read and answered with OK so the command can go on.
            if (inquiryFails)
                emu.InjectSense(0x12, SENSE_INTERNAL_FAILURE, 1);
            ui.Click(h, IDC_MAIN_BOARD_CHECK);
            if (inquiryFails) {
                HWND box = nullptr;
                // Waits up to 60 seconds for the process's message box to appear.
                ASSERT_TRUE(ui.WaitFor([&] { return (box = FindProcessMessageBox()) != nullptr; }, 60000));
                boxes.push_back(ui.MessageBoxText(box));
                ui.AnswerMessageBox(box, IDOK);
            }
            HWND hSheet = ui.WaitForSheet("");
            pages.push_back(KindOf(ui.WaitForActivePage(hSheet, 0)));
            // Skip on page 0 moves the wizard to page 1, whose kind is recorded next; only the
            // first two pages are looked at.
            ui.Click(ui.ActivePage(hSheet), IDC_CHECK_SKIP);
            pages.push_back(KindOf(ui.WaitForActivePage(hSheet, 1)));
            // Clearing here leaves only commands sent from Cancel on, so any key-buffer read
            // counted below came after the wizard started to close.
            emu.ClearLog();
            ui.Click(ui.WizardButton(hSheet, IDCANCEL));
            ui.WaitUntilClosed(hSheet);
            WaitForCommandEnd(ui, h);
            // The key buffer is emptied once the wizard has closed.
            size_t keyReads = 0;
            // Counts reads (opcode 0x28) whose cdb[2] is the key buffer's data type; at least one
            // must be logged.
            for (const ScannerCommand& c : Commands())
                keyReads += c.Opcode() == 0x28 && c.entry.cdb[2] == KeyBuffer::DataType;
            EXPECT_GE(keyReads, 1u);
        });
        return pages;
    }

    size_t CountVendor(BYTE code) const
    {
        // Counts the logged vendor blocks (opcode 0xFF) whose cdb[2] equals the code. The motor
        // test uses this to see which check is polling.
        size_t n = 0;
        for (const ScannerCommand& c : Commands())
            n += c.Opcode() == 0xFF && c.entry.cdb[2] == code;
        return n;
    }

    // Path of the tool's ini file, set in SetUp and deleted in TearDown.
    std::string m_ini;
};

// The sensor and ultrasonic checks decide nothing while it stands.
DWORD StandingClock()
{
    // Always returns 1000, so the checker never sees any time pass.
    return 1000;
}

SHORT ShiftHeld(int vKey)
{
    // Only Shift reads as held, with the high bit set as the Win32 key-state functions report a
    // pressed key.
    return vKey == VK_SHIFT ? (SHORT)0x8000 : 0;
}

} // namespace

TEST_F(BoardCheckTest, TheUltrasonicPageOnlyForA7720)
{
    for (const char* product : {"TX-K480II", "TX-7720C"}) {
        SCOPED_TRACE(product);
        BecomeProduct(product);
        std::vector<std::string> boxes;
        std::vector<PageKind> pages;
        emu.ClearLog();
        // The log is cleared inside the run: look at the first block there.
        RunWithRole(RoleAdmin, [&](UiDriver& ui, HWND h) {
            emu.ClearLog();
            ui.Click(h, IDC_MAIN_BOARD_CHECK);
            HWND hSheet = ui.WaitForSheet("");
            const std::vector<std::vector<BYTE>> cdbs = Cdbs();
            ASSERT_FALSE(cdbs.empty());
            EXPECT_EQ(kBoardCheckInquiry, cdbs.front());
            ui.Click(ui.WizardButton(hSheet, IDCANCEL));
            ui.WaitUntilClosed(hSheet);
            WaitForCommandEnd(ui, h);
        });
        pages = RunBoardCheck(false, boxes);
        EXPECT_TRUE(boxes.empty());
        // The expected second page follows from the name: "TX-K480II" gives Other and "TX-7720C"
        // gives Ultrasonic.
        const bool ultrasonic = std::string(product).find("7720") != std::string::npos;
        EXPECT_EQ((std::vector<PageKind>{PageKind::Sensor, ultrasonic ? PageKind::Ultrasonic : PageKind::Other}), pages);
    }
}

TEST_F(BoardCheckTest, AFailedInquiryIsShownAndTheCheckGoesOnWithoutTheUltrasonicPage)
{
    // Even on a 7720C, a failed inquiry leaves the second page as Other, and exactly one box comes
    // before the wizard.
    BecomeProduct("TX-7720C");
    std::vector<std::string> boxes;
    std::vector<PageKind> pages = RunBoardCheck(true, boxes);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_FALSE(boxes[0].empty());
    EXPECT_EQ((std::vector<PageKind>{PageKind::Sensor, PageKind::Other}), pages);
}

TEST_F(BoardCheckTest, RetryAllAndSkipLeaveTheWizardWhereTheOperatorPutIt)
{
    BecomeProduct("TX-7720C");
    // Both hooks are put back to nullptr after the run, so later tests get the real clock and key
    // state.
    SetCheckerTickSource(&StandingClock);
    SetCheckerKeyStateSource(&ShiftHeld);
    // A 128-byte analog block in which only bytes 7 and 8 are nonzero, given to the emulator as a
    // single sequence entry.
    std::vector<BYTE> analog(128, 0);
    analog[7] = 0xAB;
    analog[8] = 0x1F;
    ASSERT_TRUE(emu.SetVendorSequence("analogData", analog.data(), 128, 1));
    ASSERT_TRUE(::WritePrivateProfileStringA("Motor Check", "Motor Check Speed Min", "250", m_ini.c_str()));
    ASSERT_TRUE(::WritePrivateProfileStringA("Motor Check", "Motor Check Speed Max", "350", m_ini.c_str()));
    // Sensor, ultrasonic, motor (index 2), image sensor, firmware, final.
    PageActivationClick skipMotor(2, IDC_CHECK_SKIP);
    // The hook must be installed before the run; otherwise the motor page would not be skipped as
    // it opens.
    ASSERT_TRUE(skipMotor.Installed());
    std::string afterRetry, afterMotor;
    int retryPage = -1, motorPage = -1;
    RunWithRole(RoleAdmin, [&](UiDriver& ui, HWND h) {
        ui.Click(h, IDC_MAIN_BOARD_CHECK);
        HWND hSheet = ui.WaitForSheet("");
        ui.Click(ui.WaitForActivePage(hSheet, 0), IDC_CHECK_SKIP);
        HWND hUss = ui.WaitForActivePage(hSheet, 1);
        ASSERT_EQ(PageKind::Ultrasonic, KindOf(hUss));
        emu.ClearLog();
        // More than three 0x29 blocks since the log was cleared shows that the ultrasonic check is
        // polling.
        ASSERT_TRUE(ui.WaitFor([&] { return CountVendor(0x29) > 3; }, 20000)) << "the ultrasonic check runs";
        ui.Click(hUss, IDC_CHECK_RETRY_ALL);
        emu.ClearLog();
        // Retry All sends the wizard back to page 0, where the sensor check's 0x52 blocks start
        // again.
        ASSERT_TRUE(ui.WaitFor([&] { return CountVendor(0x52) > 3; }, 20000)) << "the sensor check runs again";
        ui.Sync();
        const size_t reads = CountVendor(0x52);
        // The count is taken after Sync, and three more blocks are awaited, so the sensor check is
        // shown to keep polling rather than stop after one round.
        ASSERT_TRUE(ui.WaitFor([&] { return CountVendor(0x52) > reads + 3; }, 20000)) << "and goes on";
        retryPage = ui.ActivePageIndex(hSheet);
        afterRetry = ui.Text(ui.ActivePage(hSheet), IDC_CHECK_RESULT_LIST);

        // On to the motor page, which is skipped as it opens.
        ui.Click(ui.ActivePage(hSheet), IDC_CHECK_SKIP);
        ui.Click(ui.WaitForActivePage(hSheet, 1), IDC_CHECK_SKIP);
        // Waits until the hook has clicked once and the wizard has moved to page index 3 or
        // beyond.
        ASSERT_TRUE(ui.WaitFor([&] { return skipMotor.Clicks() == 1 && ui.ActivePageIndex(hSheet) >= 3; }, 20000));
        // Well past the motor page's start 1 s after its activation.
        ::Sleep(3000);
        ui.Sync();
        motorPage = ui.ActivePageIndex(hSheet);
        afterMotor = ui.Text(ui.ActivePage(hSheet), IDC_CHECK_RESULT_LIST);
        ui.Click(ui.WizardButton(hSheet, IDCANCEL));
        ui.WaitUntilClosed(hSheet);
        WaitForCommandEnd(ui, h);
    });
    SetCheckerTickSource(nullptr);
    SetCheckerKeyStateSource(nullptr);
    EXPECT_EQ(0, retryPage);
    EXPECT_EQ("", afterRetry) << "nothing of the stopped checks";
    EXPECT_EQ(1, skipMotor.Clicks());
    EXPECT_GE(motorPage, 3);
    // The result list names no motor check, yet it still holds the NG results of the sensor and
    // ultrasonic checks that were skipped.
    EXPECT_EQ(std::string::npos, afterMotor.find("Motor Check")) << afterMotor;
    EXPECT_NE(std::string::npos, afterMotor.find("Sensor Check.result=NG")) << afterMotor;
    EXPECT_NE(std::string::npos, afterMotor.find("USS Check.result=NG")) << afterMotor;
    EXPECT_TRUE(VendorDataOut(0x50, 3).empty()) << "no motor command after the Skip";
}
