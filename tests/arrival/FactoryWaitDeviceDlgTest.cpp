// The "Factory Mode" wait on the emulated scanner: the device leaves the
// bus, comes back with the USB ids the test gives it, and the dialog closes
// only for a scanner of the expected kind that answers.
#include "DebugLog.h"
#include "FactoryWaitDeviceDlg.h"
#include "FileHelpers.h"
#include "ScannerFixture.h"
#include "UiDriver.h"
#include "UsbIds.h"
#include "UserRole.h"
#include <dbt.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const WCHAR kInternalName[] = L"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0000";
const char kStillImageClassText[] = "{6bdd1fc6-810f-11d0-bec7-08002be2092f}";

class FactoryWaitDeviceTest : public ScannerTest {
protected:
    void SetUp() override
    {
        ScannerTest::SetUp();
        if (HasFatalFailure())
            return;
        AfxSetScanner(scanner.get());
        ASSERT_NE(nullptr, emu.RegisterArrivalWindow) << "the stand-in announces no arrivals";
        CWaitDeviceArrival::SetDeviceNotificationFunctions(
            reinterpret_cast<PFN_REGISTERDEVICENOTIFICATIONA>(emu.RegisterArrivalWindow),
            reinterpret_cast<PFN_UNREGISTERDEVICENOTIFICATION>(emu.UnregisterArrivalWindow));
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        m_log = std::string(dir) + "arrival-" + std::to_string(GetCurrentProcessId()) + ".log";
        DeleteFileA(m_log.c_str());
        SetDebugLogFile(m_log.c_str());
    }
    void TearDown() override
    {
        SetDebugLogFile("");
        DeleteFileA(m_log.c_str());
        CWaitDeviceArrival::SetDeviceNotificationFunctions(nullptr, nullptr);
        AfxSetScanner(nullptr);
        emu.Reset();
        ScannerTest::TearDown();
    }

    // The scanner leaves the bus; it will come back under localName with
    // these USB ids.
    void Unplug(const WCHAR* localName, WORD wVendor, WORD wProduct, BOOL bLowerCase = FALSE)
    {
        if (localName) {
            ASSERT_TRUE(emu.AddDevice(kInternalName, localName, 0));
        }
        emu.SetUsbIds(wVendor, wProduct);
        ASSERT_TRUE(SetEmuArrivalNameLowerCase(bLowerCase));
        scanner->UnloadDevice();
        emu.SetPresent(FALSE);
    }

    // The log's text with its CR LF line ends back to LF.
    std::string Log() const
    {
        std::string all = ReadWholeFile(m_log), out;
        for (size_t i = 0; i < all.size(); ++i) {
            if (!(all[i] == '\r' && i + 1 < all.size() && all[i + 1] == '\n'))
                out += all[i];
        }
        return out;
    }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

    static std::string ArrivalName(WORD wVendor, WORD wProduct, bool bLowerCase)
    {
        char name[128];
        snprintf(name, sizeof name, bLowerCase ? "\\\\?\\usb#vid_%04x&pid_%04x#0000#%s" : "\\\\?\\USB#VID_%04X&PID_%04X#0000#%s",
                 wVendor, wProduct, kStillImageClassText);
        return name;
    }

    std::vector<CString> m_names = GetReconnectDeviceNames();
    std::vector<WORD> m_ids = GetReconnectProductIds();
    std::string m_log;
};

// Sends the arrival of a still-image interface as the system does.
void AnnounceArrival(HWND hDlg, const std::string& name)
{
    const size_t nameOffset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name);
    std::vector<BYTE> rec(nameOffset + name.size() + 1, 0);
    DEV_BROADCAST_DEVICEINTERFACE_A header = {};
    header.dbcc_size = (DWORD)rec.size();
    header.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    std::memcpy(rec.data(), &header, nameOffset);
    std::memcpy(rec.data() + nameOffset, name.c_str(), name.size() + 1);
    DWORD_PTR result = 0;
    SendMessageTimeoutA(hDlg, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, (LPARAM)rec.data(), SMTO_NORMAL, 10000, &result);
    EXPECT_EQ(TRUE, (BOOL)result);
}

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
