// The Japanese screens: the checker's start dialog and wizard pages, and
// the "Factory Mode" wait that the factory and supplier roles show while
// the scanner is reconnected.
#include "CheckerDlg.h"
#include "CheckerPageFixture.h"
#include "FactoryWaitDeviceDlg.h"
#include "PspFinalPageDlg.h"
#include "PspSensorCheckDlg.h"
#include "ReadableDialog.h"

using CheckerDialogFit = CheckerPageTest;

TEST_F(CheckerDialogFit, StartDialogShowsItsTextsWholeAndOpensCentred)
{
    AfxSetUserRole(RoleChecker);
    CCheckerDlg dlg;
    RunModalScript([&] { return dlg.DoModal(); },
                   [&](UiDriver& ui) {
                       HWND h = ui.WaitForDialog("基板チェック");
                       ExpectReadable(h, "checker start dialog");
                       ui.PressKey(VK_ESCAPE);
                   });
}

// The sensor page while it waits for the sensors, with the page labels that
// every check page shares.
TEST_F(CheckerDialogFit, SensorPageShowsItsTextsWholeAndTheWizardOpensCentred)
{
    CPspSensorCheckDlg sensor(&results);
    CPspFinalPageDlg final(&results);
    RunWizard({&sensor, &final}, [&](UiDriver& ui, HWND h) {
        HWND hPage = ui.WaitForActivePage(h, 0);
        ASSERT_TRUE(ui.WaitFor([&] { return !ui.Text(hPage, IDC_CHECK_STATUS).empty(); }, 15000));
        ExpectReadable(h, "sensor page");
        s_shift = true;
        ui.Click(ui.WizardButton(h, IDCANCEL));
        ui.WaitUntilClosed(h);
    });
}

TEST_F(CheckerDialogFit, FinalPageShowsItsTextsWhole)
{
    results.Record("Motor Check", "OK");
    CPspFinalPageDlg final(&results);
    RunWizard({&final}, [&](UiDriver& ui, HWND h) {
        HWND hPage = ui.WaitForActivePage(h, 0);
        ASSERT_TRUE(ui.WaitFor([&] { return !ui.Text(hPage, IDC_CHECK_STATUS).empty(); }, 15000));
        ExpectReadable(h, "final page");
        ui.Click(ui.WizardButton(h, ID_WIZFINISH));
        ui.WaitUntilClosed(h);
    });
}

TEST_F(CheckerDialogFit, FactoryModeWaitShowsItsTextsWholeAndOpensCentred)
{
    const std::vector<CString> names{CString("TARVO NO SUCH SCANNER")};
    const std::vector<WORD> ids = GetReconnectProductIds();
    CFactoryWaitDeviceDlg dlg(nullptr, names, &ids);
    RunModalScript([&] { return dlg.DoModal(); },
                   [&](UiDriver& ui) {
                       HWND h = ui.WaitForDialog("Factory Mode");
                       ExpectReadable(h, "Factory Mode wait");
                       ui.Click(h, IDCANCEL);
                   });
}
