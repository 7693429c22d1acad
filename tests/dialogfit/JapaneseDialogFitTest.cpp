// The Japanese screens: the checker's start dialog and wizard pages (the
// final page is read in both languages, with the other shared screens).
#include "CheckerDlg.h"
#include "CheckerPageFixture.h"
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
