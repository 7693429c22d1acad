#pragma once
// The device-arrival box on the emulated scanner: the scanner probed and
// registered as the application's, the emulator's announcements routed to
// the box when asked, and (WaitSettingsTest) the box's time settings in a
// profile of the test's own.
#include "ScannerFixture.h"
#include "UiDriver.h"
#include "WaitDeviceArrival.h"
#include "WinApp.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>

const char kConnecting[] = "Connecting. Please wait...";

class WaitDeviceArrivalTest : public ScannerTest {
protected:
    void SetUp() override
    {
        ScannerTest::SetUp();
        if (HasFatalFailure())
            return;
        AfxSetScanner(scanner.get());
    }
    void TearDown() override
    {
        CWaitDeviceArrival::SetDeviceNotificationFunctions(nullptr, nullptr);
        AfxSetScanner(nullptr);
        ScannerTest::TearDown();
    }

    // Announcements of the emulated device reach the box.
    void UseEmulatedArrival()
    {
        ASSERT_NE(nullptr, emu.RegisterArrivalWindow) << "the stand-in announces no arrivals";
        CWaitDeviceArrival::SetDeviceNotificationFunctions(
            reinterpret_cast<PFN_REGISTERDEVICENOTIFICATIONA>(emu.RegisterArrivalWindow),
            reinterpret_cast<PFN_UNREGISTERDEVICENOTIFICATION>(emu.UnregisterArrivalWindow));
    }

    void WaitUntilPresent()
    {
        const DWORD start = ::GetTickCount();
        while (!scanner->IsDevicePresent(EmulatedScannerNames()) && ::GetTickCount() - start < 30000)
            Sleep(50);
    }

    size_t CountReselects() const
    {
        size_t n = 0;
        for (const auto& cdb : Cdbs())
            n += cdb.size() >= 3 && cdb[0] == 0xFF && cdb[2] == 0xC7;
        return n;
    }
};

class WaitSettingsTest : public WaitDeviceArrivalTest {
protected:
    void SetUp() override
    {
        WaitDeviceArrivalTest::SetUp();
        if (HasFatalFailure())
            return;
        m_key = "TxWaitArrivalTests\\" + std::to_string(GetCurrentProcessId());
        RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + m_key).c_str());
        m_app.reset(new CWinApp("K480IITool"));
        m_app->SetRegistryKey(m_key.c_str());
    }
    void TearDown() override
    {
        m_app.reset();
        RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + m_key).c_str());
        WaitDeviceArrivalTest::TearDown();
    }

    // "DeviceWaitCancelAfter" and "DeviceWaitLimit", in seconds.
    void SetWaitTimes(int nCancelAfter, int nLimit)
    {
        ASSERT_TRUE(m_app->WriteProfileInt("General", "DeviceWaitCancelAfter", nCancelAfter));
        ASSERT_TRUE(m_app->WriteProfileInt("General", "DeviceWaitLimit", nLimit));
    }

    std::unique_ptr<CWinApp> m_app;
    std::string m_key;
};
