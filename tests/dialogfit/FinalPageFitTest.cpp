// The checker's last page, in both verdicts: the revision and the verdict
// are drawn by the page itself in large letters, so they are read at the
// font they are drawn in, and nothing may lie over them.
#include "CheckerPageFixture.h"
#include "PspFinalPageDlg.h"
#include "ReadableDialog.h"
#include "ScannerParvane.h"

using FinalPageFit = CheckerPageTest;

namespace {

// The font a window says it draws in.
LOGFONTA FontOfWindow(HWND h)
{
    LOGFONTA lf{};
    ::GetObjectA((HFONT)::SendMessageA(h, WM_GETFONT, 0, 0), sizeof lf, &lf);
    return lf;
}

int ScreenDpiY()
{
    HDC hdc = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(hdc, LOGPIXELSY);
    ::ReleaseDC(nullptr, hdc);
    return dpi;
}

} // namespace

TEST_F(FinalPageFit, EitherVerdictShowsBothLinesWholeWithNothingOverThem)
{
    // The device's own revision, and the widest a device answers: four
    // characters, the boot program's ending in "B".
    const struct {
        const char* what;
        const char* result;
        const char* revision;
        const char* verdict;
    } cases[] = {
        {"every check passed", "OK", nullptr, " OK!"},
        {"a check failed", "NG", "100B", " NG!"},
    };
    const std::string deviceRevision = (LPCSTR)scanner->m_strFirmwareRevision;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scanner->m_strFirmwareRevision = c.revision ? c.revision : deviceRevision.c_str();
        results.Clear();
        results.Record("Motor Check", c.result);
        s_shift = false;
        CPspFinalPageDlg final(&results);
        RunWizard({&final}, [&](UiDriver& ui, HWND h) {
            HWND hPage = ui.WaitForActivePage(h, 0);
            HWND hVerdict = ui.Control(hPage, IDC_CHECK_BIG_TEXT);
            if (c.result == std::string("OK")) {
                // The product's name in the status line.
                ASSERT_TRUE(ui.WaitFor([&] { return !ui.Text(hPage, IDC_CHECK_STATUS).empty(); }, 15000));
            }
            ui.Sync();
            const std::string expected =
                "Ver. " + std::string((LPCSTR)scanner->m_strFirmwareRevision) + "\n" + c.verdict;
            EXPECT_EQ(expected, ui.Text(hVerdict));
            // The font it draws in: 36 points, bold, MS UI Gothic.
            const LOGFONTA lf = FontOfWindow(hVerdict);
            EXPECT_EQ(-::MulDiv(36, ScreenDpiY(), 72), lf.lfHeight);
            EXPECT_EQ(FW_BOLD, lf.lfWeight);
            EXPECT_STREQ("MS UI Gothic", lf.lfFaceName);
            // Both lines measured at that font against the control.
            ExpectReadable(h, "final page");
            for (const std::string& over : ControlsOver(hVerdict))
                ADD_FAILURE() << "over the verdict: " << over;
            s_shift = true;
            ui.Click(ui.WizardButton(h, ID_WIZFINISH));
            ui.WaitUntilClosed(h);
        });
    }
}
