// "&Board Check...": the device-information read, the wizard's pages (the
// ultrasonic page only for a "7720"), and the key buffer cleared after it.
#include "AdjustCommandFixture.h"
#include "SenseCodes.h"
#include "CheckerIni.h"
#include "DevicePages.h"

namespace {

const std::vector<BYTE> kBoardCheckInquiry = {0x12, 0x01, 0xF0, 0x00, 0x30, 0x00};

enum class PageKind { Sensor, Ultrasonic, Other };

PageKind KindOf(HWND hPage)
{
    if (GetDlgItem(hPage, IDC_SENSOR_PIC_31))
        return PageKind::Sensor;
    if (GetDlgItem(hPage, IDC_USS_LEVEL_EDIT))
        return PageKind::Ultrasonic;
    return PageKind::Other;
}

class BoardCheckTest : public AdjustCommandTest {
protected:
    void SetUp() override
    {
        AdjustCommandTest::SetUp();
        if (HasFatalFailure())
            return;
        m_ini = (LPCSTR)GetToolIniPath();
        ::DeleteFileA(m_ini.c_str());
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
            if (inquiryFails)
                emu.InjectSense(0x12, SENSE_INTERNAL_FAILURE, 1);
            ui.Click(h, IDC_MAIN_BOARD_CHECK);
            if (inquiryFails) {
                HWND box = nullptr;
                ASSERT_TRUE(ui.WaitFor([&] { return (box = FindProcessMessageBox()) != nullptr; }, 60000));
                boxes.push_back(ui.MessageBoxText(box));
                ui.AnswerMessageBox(box, IDOK);
            }
            HWND hSheet = ui.WaitForSheet("");
            pages.push_back(KindOf(ui.WaitForActivePage(hSheet, 0)));
            ui.Click(ui.ActivePage(hSheet), IDC_CHECK_SKIP);
            pages.push_back(KindOf(ui.WaitForActivePage(hSheet, 1)));
            emu.ClearLog();
            ui.Click(ui.WizardButton(hSheet, IDCANCEL));
            ui.WaitUntilClosed(hSheet);
            WaitForCommandEnd(ui, h);
            // The key buffer is emptied once the wizard has closed.
            size_t keyReads = 0;
            for (const ScannerCommand& c : Commands())
                keyReads += c.Opcode() == 0x28 && c.entry.cdb[2] == KeyBuffer::DataType;
            EXPECT_GE(keyReads, 1u);
        });
        return pages;
    }

    std::string m_ini;
};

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
        const bool ultrasonic = std::string(product).find("7720") != std::string::npos;
        EXPECT_EQ((std::vector<PageKind>{PageKind::Sensor, ultrasonic ? PageKind::Ultrasonic : PageKind::Other}), pages);
    }
}

TEST_F(BoardCheckTest, AFailedInquiryIsShownAndTheCheckGoesOnWithoutTheUltrasonicPage)
{
    BecomeProduct("TX-7720C");
    std::vector<std::string> boxes;
    std::vector<PageKind> pages = RunBoardCheck(true, boxes);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_FALSE(boxes[0].empty());
    EXPECT_EQ((std::vector<PageKind>{PageKind::Sensor, PageKind::Other}), pages);
}
