#pragma once
// The emulated scanner for the production tools' waits: the scanner probed
// and registered as the application's, its arrival announcements routed to
// the tool's windows, and a debug log of the test's own.
#include "DebugLog.h"
#include "FileHelpers.h"
#include "ScannerFixture.h"
#include "UiDriver.h"
#include "UsbIds.h"
#include "UserRole.h"
#include "WaitDeviceArrival.h"
#include <dbt.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

static const WCHAR kInternalName[] = L"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0000";
static const char kStillImageClassText[] = "{6bdd1fc6-810f-11d0-bec7-08002be2092f}";

class ArrivalTest : public ScannerTest {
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
inline void AnnounceArrival(HWND hDlg, const std::string& name)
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
