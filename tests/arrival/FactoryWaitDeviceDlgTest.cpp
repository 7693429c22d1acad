// The "Factory Mode" wait on the emulated scanner: the device leaves the
// bus, comes back with the USB ids the test gives it, and the dialog closes
// only for a scanner of the expected kind that answers.
#include "ArrivalFixture.h"
#include "DeviceLockHolder.h"
#include "FactoryWaitDeviceDlg.h"

#include <thread>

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

// Run by the test below in a process of its own.
TEST(FactoryWaitLockHolder, DISABLED_HoldsTheLock)
{
    HoldDeviceLockUntilReleased();
}

// The still-image driver answers one call of the tool at a time: while
// another part of the tool waits for a lock that another program holds,
// the presence test waits too, off the dialog's thread. The dialog answers
// meanwhile, and its exit button ends it once the test has answered.
TEST_F(FactoryWaitDeviceTest, ThePresenceTestWaitsOffTheDialogsThreadAndTheExitButtonEndsItOnceAnswered)
{
    ASSERT_TRUE(emu.AddDevice(kInternalName, L"TARVO TX-K480 USB", 0));
    scanner->UnloadDevice();
    CDeviceLockHolder holder(L"FactoryWaitLockHolder.DISABLED_HoldsTheLock");
    ASSERT_TRUE(holder.WaitUntilHeld());
    // Another scanner object of the tool waits for the lock.
    const DWORD from = emu.GetLogCount();
    std::thread waiting([&] {
        CScannerParvane other;
        other.m_listAcceptedNames = m_names;
        try {
            other.SelectInterface(0);
        } catch (CCmdError* e) {
            CCmdErrorPtr dropped(e);
        }
        other.UnloadDevice();
    });
    const DWORD start = ::GetTickCount();
    while (LastProbe(emu, from).opened < 0 && ::GetTickCount() - start < 30000)
        ::Sleep(10);
    ASSERT_GE(LastProbe(emu, from).opened, 0) << "the other scanner object did not open the device";

    CFactoryWaitDeviceDlg dlg(nullptr, m_names, &m_ids);
    bool blockedMeanwhile = false, stayedAfterExit = false, exitDisabled = false;
    DWORD listedMeanwhile = 0, listings = 0;
    LRESULT answered = 0;
    INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
                               [&](UiDriver& ui) {
                                   HWND h = ui.WaitForDialog("Factory Mode");
                                   listings = emu.GetListingCount();
                                   AnnounceArrival(h, ArrivalName(UsbIds::VendorTarvo, UsbIds::ProductTxK480, false));
                                   ui.Sync();
                                   DWORD_PTR result = 0;
                                   answered = ::SendMessageTimeoutA(h, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result);
                                   ui.Click(h, IDCANCEL);
                                   stayedAfterExit = ::IsWindow(h) && ui.IsVisible(h);
                                   exitDisabled = !ui.IsEnabled(ui.Control(h, IDCANCEL));
                                   listedMeanwhile = emu.GetListingCount() - listings;
                                   blockedMeanwhile = !LastProbe(emu, from).lockAnswered;
                                   // The scanner leaves; then the lock is let go and the
                                   // test answers that it is not there.
                                   emu.SetPresent(FALSE);
                                   EXPECT_TRUE(holder.Release());
                               },
                               60000);
    waiting.join();
    EXPECT_EQ(IDCANCEL, r);
    EXPECT_TRUE(answered) << "the dialog did not answer while its presence test waited";
    EXPECT_TRUE(blockedMeanwhile) << "the still-image driver was not busy: nothing was shown";
    EXPECT_EQ(0u, listedMeanwhile) << "the presence test did not wait";
    EXPECT_TRUE(stayedAfterExit);
    EXPECT_TRUE(exitDisabled);
    EXPECT_GT(emu.GetListingCount(), listings) << "the presence test never asked";
    EXPECT_TRUE(Logged("A known device may be connected.\n"));
    EXPECT_EQ(0u, emu.GetDeviceNotificationCount());
}
