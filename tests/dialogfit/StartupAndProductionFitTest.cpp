// The dialogs of start-up, which every role can meet, and the top dialogs
// of the supplier and factory roles with the boxes they open first.
#include "Config.h"
#include "FactoryDialogFixture.h"
#include "PasswordDialog.h"
#include "ReadableDialog.h"
#include "SupplierDlg.h"

TEST(StartupDialogFit, PasswordShowsItsTextsWholeAndOpensCentred)
{
    CString text;
    RunModalScript([&] { return (INT_PTR)RunPasswordDialog(text); },
                   [&](UiDriver& ui) {
                       HWND h = ui.WaitForDialog("Password");
                       ExpectReadable(h, "Password");
                       ui.PressKey(VK_ESCAPE);
                   });
}

using ScannerDialogFit = DeviceDialogTest;

// The probe's box, shown while no scanner answers under the role's names.
TEST_F(ScannerDialogFit, ConfigShowsItsTextsWholeAndOpensCentred)
{
    emu.SetPresent(FALSE);
    CConfig cfg({CString("TARVO NO SUCH SCANNER")}, scanner.get());
    RunModalScript([&] { return (INT_PTR)cfg.Probe(); },
                   [&](UiDriver& ui) {
                       HWND h = ui.WaitForDialog("Config");
                       ExpectReadable(h, "Config");
                       ui.PressKey(VK_ESCAPE);
                   });
}

TEST_F(ScannerDialogFit, SupplierShowsItsTextsWholeAndOpensCentred)
{
    AfxSetUserRole(RoleSupplier);
    const BYTE usb3[] = {0x00, 0x20, 0x00, 0x00};
    ASSERT_TRUE(emu.SetVendorItem("sensorStatus", usb3, sizeof usb3));
    CSupplierDlg dlg;
    RunModalScript([&] { return dlg.DoModal(); },
                   [&](UiDriver& ui) {
                       HWND h = ui.WaitForDialog("Supplier");
                       ui.Sync();
                       ExpectReadable(h, "Supplier");
                       ui.Click(h, IDCANCEL);
                   });
}

using FactoryDialogFit = FactoryDialogTest;

// The factory tool asks for the serial number when it is first shown.
TEST_F(FactoryDialogFit, FactoryAndItsSerialBoxShowTheirTextsWholeAndOpenCentred)
{
    Run([&](UiDriver& ui) {
        HWND hSerial = ui.WaitForDialog("Dialog");
        ExpectReadable(hSerial, "serial number box");
        ui.PressKey(VK_ESCAPE);
        ui.WaitUntilClosed(hSerial);
        HWND h = ui.WaitForDialog("K480IITool");
        ui.Sync();
        ExpectReadable(h, "Factory Mode");
        ui.Click(h, IDCANCEL);
    });
}
