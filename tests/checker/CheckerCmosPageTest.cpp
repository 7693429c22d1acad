// The image-sensor page: its pixel count, and the page on the emulated
// scanner with bad pixels per side and colour.
#include "CheckerPageFixture.h"
#include "CheckerDlg.h"
#include "CmosPixelCheck.h"
#include "Localization.h"
#include "PspCmosCheckDlg.h"
#include "PspFinalPageDlg.h"
#include "PspSensorCheckDlg.h"

#include <atomic>
#include <mutex>

TEST(CmosPixelCount, CountsPerChannelAgainstItsWindow)
{
    const int n = 1000;
    const UINT low[CmosChannels] = {0, 0, 1600, 0, 0, 0};
    const UINT high[CmosChannels] = {960, 960, 3400, 960, 960, 960};
    CSumBuf sum(CmosChannels * n);
    for (int k = 0; k < CmosChannels; ++k)
        for (int p = 0; p < n; ++p)
            sum[k * n + p] = k == 2 ? 2500 : 100;
    // Window edges are inside.
    sum[2 * n + 0] = 1600;
    sum[2 * n + 1] = 3400;
    sum[0 * n + 5] = 960;
    // One step outside, in each direction and channel.
    sum[2 * n + 10] = 1599;
    sum[2 * n + 11] = 3401;
    sum[1 * n + 999] = 961;
    sum[5 * n + 0] = 4000;
    UINT counts[CmosChannels];
    ASSERT_EQ(n, CountOutOfWindow(sum, low, high, counts));
    const UINT expected[CmosChannels] = {0, 1, 2, 0, 0, 1};
    for (int k = 0; k < CmosChannels; ++k)
        EXPECT_EQ(expected[k], counts[k]) << CmosChannelName(k);
}

TEST(CmosPixelCount, MoreThanTheRateIsNG)
{
    struct Case {
        UINT count, n, rate;
        BOOL ng;
    } cases[] = {
        {50, 1000, 5, FALSE}, {51, 1000, 5, TRUE}, {0, 1000, 0, FALSE}, {1, 1000, 0, TRUE},
        {3, 59, 5, TRUE},  // 59 × 5 / 100 = 2 in whole numbers
        {2, 59, 5, FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.ng, ExceedsNGRate(c.count, c.n, c.rate)) << c.count << " of " << c.n << " at " << c.rate << "%";
}

TEST(CmosPixelCount, ChannelNamesFollowSidePlusTwiceColour)
{
    const char* names[] = {"Front Red", "Back Red", "Front Green", "Back Green", "Front Blue", "Back Blue"};
    for (int k = 0; k < CmosChannels; ++k)
        EXPECT_STREQ(names[k], CmosChannelName(k));
}

namespace {

// The page, with the item lines it records kept for the test: the page's
// result replaces them in the set. It also tells when its worker has posted
// its finished message: the worker records the page's result before that
// post, so a test that waited only for the result could look at the wizard
// before the page had moved it on (a preempted worker on a loaded machine
// did just that).
class CItemsCmosPage : public CPspCmosCheckDlg {
public:
    using CPspCmosCheckDlg::CPspCmosCheckDlg;
    // A stopped run records nothing and its finished message moves nothing:
    // only a run that left the page's result counts.
    void RunCheck() override
    {
        CPspCmosCheckDlg::RunCheck();
        if (!m_pResultSet->Lookup(GetName()).IsEmpty())
            m_finished = true;
    }
    // The finished message is queued: a Sync after this sees it handled.
    bool Finished() const { return m_finished; }
    void RecordItem(LPCSTR lpszItem, LPCSTR lpszValue) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_items.push_back(std::string(lpszItem) + "=" + lpszValue);
        }
        CPspCmosCheckDlg::RecordItem(lpszItem, lpszValue);
    }
    std::vector<std::string> Items()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_items;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_items;
    std::atomic<bool> m_finished{false};
};

} // namespace

class CmosPageTest : public CheckerPageTest {
protected:
    void TearDown() override
    {
        for (DWORD side : {0u, 1u}) {
            emu.SetSideWithoutLight(side, FALSE);
            for (DWORD colour : {0u, 1u, 2u})
                if (emu.SetBadPixels)
                    emu.SetBadPixels(side, colour, 0);
        }
        CheckerPageTest::TearDown();
    }

    struct Outcome {
        std::vector<std::string> items;
        std::string status;
        bool retryAllEnabled = false;
        int pageAfter = -1;
    };

    // Runs the image-sensor and final pages until the check has a result.
    Outcome Run()
    {
        Outcome out;
        results.Clear();
        CItemsCmosPage cmos(&results);
        CPspFinalPageDlg final(&results);
        RunWizard({&cmos, &final}, [&](UiDriver& ui, HWND h) {
            HWND hPage = ui.WaitForActivePage(h, 0);
            ASSERT_TRUE(ui.WaitFor([&] { return cmos.Finished(); }, 60000));
            ui.Sync();
            out.pageAfter = ui.ActivePageIndex(h);
            out.status = ui.Text(hPage, IDC_CHECK_STATUS);
            out.retryAllEnabled = IsWindowEnabled(GetDlgItem(hPage, IDC_CHECK_RETRY_ALL)) != FALSE;
            s_shift = true;
            ui.Click(ui.WizardButton(h, IDCANCEL));
            ui.WaitUntilClosed(h);
            s_shift = false;
        }, 90000);
        out.items = cmos.Items();
        return out;
    }
};

TEST_F(CmosPageTest, AWorkingUnitPassesAndKeepsTheLastTestedLEDPairLit)
{
    ASSERT_NE(nullptr, emu.SetBadPixels) << "the stand-in lacks bad pixels";
    Outcome out = Run();
    EXPECT_EQ(CString("CMOS Check.result=OK\n"), results.Text());
    EXPECT_TRUE(out.items.empty());
    EXPECT_EQ(1, out.pageAfter) << "the page moves on";
    EXPECT_TRUE(out.retryAllEnabled);
    EXPECT_NE(std::string::npos, out.status.find((LPCSTR)TranslateString("完了"))) << out.status;
    // Not restored: all words off but back blue and its opposite word.
    const tagSETTING& s = scanner->m_Setting;
    EXPECT_EQ(0, s.setLEDFront.Red + s.setLEDFront.Green + s.setLEDFront.Blue + s.setLEDFront.OppositeRed +
                     s.setLEDFront.OppositeGreen + s.setLEDFront.OppositeBlue + s.setLEDFront.YGWord);
    EXPECT_EQ(0, s.setLEDBack.Red + s.setLEDBack.Green + s.setLEDBack.YGWord);
    EXPECT_GT(s.setLEDBack.Blue, 0) << "the adjusted back blue word";
    EXPECT_EQ(253, s.nScanCode);
}

TEST_F(CmosPageTest, BadPixelsAboveTheRateGiveTheChannelsItemLine)
{
    ASSERT_NE(nullptr, emu.SetBadPixels) << "the stand-in lacks bad pixels";
    SetIni("CMOS Check", "NGPixelsRateMax", "5");
    // The positions per channel: the pixels per line of a side.
    Run();
    ASSERT_TRUE(HasLine("CMOS Check.result=OK"));
    const DWORD n = (DWORD)scanner->m_Setting.nPixelsPerLine;
    ASSERT_GE(n, 100u);
    const DWORD allowed = n * 5 / 100;

    struct Case {
        DWORD side, colour, bad;
        const char* item;  // null: passes
    } cases[] = {
        {0, 1, allowed, nullptr},
        {0, 1, allowed + 1, "Front Green LED Response test - Front Green data=NG"},
        {1, 0, allowed + 1, "Back Red LED Response test - Back Red data=NG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + "/" + std::to_string(c.colour) + ": " + std::to_string(c.bad));
        ASSERT_TRUE(emu.SetBadPixels(c.side, c.colour, c.bad));
        Outcome out = Run();
        if (c.item) {
            EXPECT_EQ(std::vector<std::string>{c.item}, out.items);
            EXPECT_EQ(CString("CMOS Check.result=NG\n"), results.Text()) << "the page result replaces the item";
        } else {
            EXPECT_TRUE(out.items.empty());
            EXPECT_EQ(CString("CMOS Check.result=OK\n"), results.Text());
        }
        ASSERT_TRUE(emu.SetBadPixels(c.side, c.colour, 0));
    }
}

TEST_F(CmosPageTest, ASideWithoutLightFailsTheAdjustment)
{
    ASSERT_TRUE(emu.SetSideWithoutLight(1, TRUE));
    Outcome out = Run();
    EXPECT_EQ(CString("CMOS Check.result=NG\n"), results.Text());
    EXPECT_NE(std::string::npos, out.status.find("Adjustment failed.")) << out.status;
    EXPECT_FALSE(out.retryAllEnabled) << "a device error leaves Retry all disabled";
    EXPECT_TRUE(out.items.empty());
}

TEST_F(CmosPageTest, TheCheckerDialogsCmosBoxAddsThePage)
{
    CCheckerDlg dlg;
    INT_PTR r = RunModalScript([&] { return dlg.DoModal(); }, [&](UiDriver& ui) {
        HWND hDlg = ui.WaitForDialog("基板チェック");
        for (int id : {IDC_CHECKER_SENSOR, IDC_CHECKER_MOTOR, IDC_CHECKER_FIRMWARE})
            ui.SetCheck(hDlg, id, false);
        EXPECT_TRUE(ui.IsChecked(hDlg, IDC_CHECKER_CMOS));
        emu.ClearLog();
        ui.Click(hDlg, IDOK);
        HWND h = ui.WaitForSheet(" checker");
        // The image-sensor page, then the final page it moves on to.
        HWND hCmos = ui.WaitForActivePage(h, 0);
        EXPECT_EQ(nullptr, GetDlgItem(hCmos, IDC_CHECK_BIG_TEXT));
        HWND hFinal = ui.WaitForActivePage(h, 1);
        EXPECT_NE(nullptr, GetDlgItem(hFinal, IDC_CHECK_BIG_TEXT));
        EXPECT_EQ(nullptr, (HWND)SendMessageA(h, PSM_INDEXTOHWND, 2, 0));
        ui.Sync();
        ui.Click(ui.WizardButton(h, ID_WIZFINISH));
        ui.WaitUntilClosed(h);
        ui.WaitUntilClosed(hDlg);
    }, 90000);
    EXPECT_EQ(IDOK, r);
    size_t scans = 0;
    for (const ScannerCommand& c : Commands())
        scans += c.Opcode() == 0x1B;
    EXPECT_GE(scans, 6u * 6u) << "six reads per lit colour";
}

TEST_F(CmosPageTest, RetryAllInTheFinalWaitStartsAgainAtTheFirstPageWithNothingRecorded)
{
    // A standing clock keeps the sensor check running; the image-sensor
    // check's last wait is long enough to press Retry all in it.
    s_step = 0;
    SetIni("CMOS Check", "WaitTime", "5000");
    const DWORD word = 0x0F400080;
    const BYTE bytes[4] = {(BYTE)(word >> 24), (BYTE)(word >> 16), (BYTE)(word >> 8), (BYTE)word};
    ASSERT_TRUE(emu.SetVendorSequence("sensorStatus", bytes, 4, 1));
    CPspSensorCheckDlg sensor(&results);
    CPspCmosCheckDlg cmos(&results);
    CPspFinalPageDlg final(&results);
    RunWizard({&sensor, &cmos, &final}, [&](UiDriver& ui, HWND h) {
        ui.Click(ui.WaitForActivePage(h, 0), IDC_CHECK_SKIP);
        HWND hCmos = ui.WaitForActivePage(h, 1);
        const std::string done = (LPCSTR)TranslateString("完了");
        ASSERT_TRUE(ui.WaitFor([&] {
            return ButtonLive(hCmos, IDC_CHECK_RETRY_ALL) &&
                   ui.Text(hCmos, IDC_CHECK_STATUS).find(done) != std::string::npos;
        }, 60000)) << ui.Text(hCmos, IDC_CHECK_STATUS);
        ASSERT_EQ(1, ui.ActivePageIndex(h)) << "pressed within the last wait";
        ui.Click(hCmos, IDC_CHECK_RETRY_ALL);
        ui.Sync();
        emu.ClearLog();
        ASSERT_TRUE(ui.WaitFor([&] { return Commands().size() > 3; }, 10000)) << "the sensor check runs again";
        ui.Sync();
        EXPECT_EQ(0, ui.ActivePageIndex(h));
        EXPECT_EQ(CString(""), results.Text());
        ui.Click(ui.WizardButton(h, IDCANCEL));
        ui.WaitUntilClosed(h);
    }, 90000);
    EXPECT_EQ(CString(""), results.Text());
}
