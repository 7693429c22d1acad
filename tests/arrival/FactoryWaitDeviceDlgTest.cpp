// The "Factory Mode" wait on the emulated scanner: the device leaves the
// bus, comes back with the USB ids the test gives it, and the dialog closes
// only for a scanner of the expected kind that answers.
#include "ArrivalFixture.h"
#include "FactoryWaitDeviceDlg.h"

namespace {

using FactoryWaitDeviceTest = ArrivalTest;

} // namespace

TEST_F(FactoryWaitDeviceTest, AKnownScannerWithALowerCaseNameEndsTheWait)
{
    Unplug(L"TARVO TX-K480 USB", UsbIds::VendorTarvo, UsbIds::ProductTxK480, TRUE);
    CFactoryWaitDeviceDlg dlg(nullptr, m_names, &m_ids);
    INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
                               [&](UiDriver& ui) {
                                   ui.WaitForDialog("Factory Mode");
                                   EXPECT_EQ(1u, emu.GetDeviceNotificationCount());
                                   emu.SetPresent(TRUE);
                               },
                               20000);
    EXPECT_EQ(IDOK, r);
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find(ArrivalName(UsbIds::VendorTarvo, UsbIds::ProductTxK480, true) + "\n"));
    EXPECT_NE(std::string::npos, log.find("Vendor is Tarvo\n"));
    EXPECT_NE(std::string::npos, log.find("A known device may be connected.\n"));
    EXPECT_EQ(0u, emu.GetDeviceNotificationCount()) << "the dialog did not unregister";
    EXPECT_EQ(nullptr, dlg.m_hNotify);
    // The presence test left the accepted names with the scanner object.
    ASSERT_EQ(4u, scanner->m_listAcceptedNames.size());
    EXPECT_STREQ("STI\\TARVO TX-K480 USB", scanner->m_listAcceptedNames[0]);
}

TEST_F(FactoryWaitDeviceTest, AProductOfTheVendorNotInTheListIsIgnored)
{
    // The current model comes back: same vendor, an id the list lacks.
    Unplug(L"TARVO TX-K480 USB", UsbIds::VendorTarvo, UsbIds::ProductTxK480II);
    CFactoryWaitDeviceDlg dlg(nullptr, m_names, &m_ids);
    INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
                               [&](UiDriver& ui) {
                                   HWND h = ui.WaitForDialog("Factory Mode");
                                   emu.SetPresent(TRUE);
                                   ASSERT_TRUE(ui.WaitFor([&] { return Logged("Vendor is Tarvo\n"); }, 15000));
                                   ui.Sync();
                                   EXPECT_TRUE(ui.IsVisible(h));
                                   EXPECT_FALSE(Logged("A known device may be connected."));
                                   ui.Click(h, IDCANCEL);
                               },
                               20000);
    EXPECT_EQ(IDCANCEL, r);
    EXPECT_TRUE(Logged(ArrivalName(UsbIds::VendorTarvo, UsbIds::ProductTxK480II, false) + "\n"));
    EXPECT_EQ(0u, emu.GetDeviceNotificationCount());
}

TEST_F(FactoryWaitDeviceTest, AnotherVendorIsIgnoredAndOnlyItsNameLogged)
{
    Unplug(L"TARVO TX-K480 USB", 0x04B8, UsbIds::ProductTxK480);
    CFactoryWaitDeviceDlg dlg(nullptr, m_names, &m_ids);
    const std::string name = ArrivalName(0x04B8, UsbIds::ProductTxK480, false);
    INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
                               [&](UiDriver& ui) {
                                   HWND h = ui.WaitForDialog("Factory Mode");
                                   emu.SetPresent(TRUE);
                                   ASSERT_TRUE(ui.WaitFor([&] { return Logged(name + "\n"); }, 15000));
                                   ui.Sync();
                                   EXPECT_TRUE(ui.IsVisible(h));
                                   ui.PressKey(h, VK_ESCAPE);
                               },
                               20000);
    EXPECT_EQ(IDCANCEL, r);
    EXPECT_FALSE(Logged("Vendor is Tarvo"));
}

TEST_F(FactoryWaitDeviceTest, WithoutAnIdListAnyArrivalIsProbed)
{
    Unplug(L"TARVO TX-K480 USB", 0x04B8, 0x0001);
    CFactoryWaitDeviceDlg dlg(nullptr, m_names, nullptr);
    INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
                               [&](UiDriver& ui) {
                                   ui.WaitForDialog("Factory Mode");
                                   emu.SetPresent(TRUE);
                               },
                               20000);
    EXPECT_EQ(IDOK, r);
    EXPECT_TRUE(Logged(ArrivalName(0x04B8, 0x0001, false) + "\n"));
    EXPECT_FALSE(Logged("Vendor is Tarvo"));
}

TEST_F(FactoryWaitDeviceTest, AMatchThatDoesNotAnswerKeepsItWaitingForTheNextArrival)
{
    // The ids of a TX-K480, but the device on the bus is named as the
    // current model: none of the accepted names answers.
    Unplug(nullptr, UsbIds::VendorDistributor, UsbIds::ProductK480);
    CFactoryWaitDeviceDlg dlg(nullptr, m_names, &m_ids);
    INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
                               [&](UiDriver& ui) {
                                   HWND h = ui.WaitForDialog("Factory Mode");
                                   emu.SetPresent(TRUE);
                                   ASSERT_TRUE(ui.WaitFor([&] { return Logged("A known device may be connected.\n"); }, 15000));
                                   ui.Sync();
                                   EXPECT_TRUE(ui.IsVisible(h));
                                   // The next arrival is the older model.
                                   ASSERT_TRUE(emu.AddDevice(kInternalName, L"TARVO K-480 USB", 0));
                                   AnnounceArrival(h, ArrivalName(UsbIds::VendorDistributor, UsbIds::ProductK480, false));
                               },
                               20000);
    EXPECT_EQ(IDOK, r);
}

TEST_F(FactoryWaitDeviceTest, TheExitButtonGivesUpAndTheTextsAreThoseOfTheTemplate)
{
    CFactoryWaitDeviceDlg dlg(nullptr, m_names, &m_ids);
    INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
                               [&](UiDriver& ui) {
                                   HWND h = ui.WaitForDialog("Factory Mode");
                                   EXPECT_EQ("終了(&E)", ui.Text(h, IDCANCEL));
                                   EXPECT_EQ("TX-K480 / K-480\n\nスキャナの電源を切ってください。\nその後、接続してください。",
                                             ui.Text(h, IDC_FACTORY_WAIT_TEXT));
                                   EXPECT_EQ(1u, emu.GetDeviceNotificationCount());
                                   ui.Click(h, IDCANCEL);
                               });
    EXPECT_EQ(IDCANCEL, r);
    EXPECT_EQ(0u, emu.GetDeviceNotificationCount());
}
