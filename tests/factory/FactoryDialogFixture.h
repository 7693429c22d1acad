#pragma once
// The factory tool through its real window on the emulated scanner: the
// tool ini file beside the test program with the unit's own checksums (so
// the first show passes the check quietly), a status word the test sets,
// and the stand-in production application copied into a folder whose name
// has a blank.
#include "CFileDialog.h"
#include "CheckerIni.h"
#include "DeviceDialogFixture.h"
#include "DevicePages.h"
#include "FactoryVSToolDlg.h"
#include "UiDriver.h"
#include "UserRole.h"
#include "WaitDeviceArrival.h"
#include "ZentapChecksums.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class FactoryDialogTest : public DeviceDialogTest {
protected:
    void SetUp() override
    {
        DeviceDialogTest::SetUp();
        if (HasFatalFailure())
            return;
        AfxSetUserRole(RoleFactory);
        m_ini = (LPCSTR)GetToolIniPath();
        ::DeleteFileA(m_ini.c_str());
        char temp[MAX_PATH] = "";
        ::GetTempPathA(MAX_PATH, temp);
        m_root = std::string(temp) + "TxFactory-" + std::to_string(::GetCurrentProcessId());
        m_folder = m_root + "\\Factory Line";
        ::CreateDirectoryA(m_root.c_str(), nullptr);
        ::CreateDirectoryA(m_folder.c_str(), nullptr);
        m_app = m_folder + "\\lineapp";
        ::DeleteFileA(Record().c_str());
        ASSERT_TRUE(::CopyFileA(LineAppPath().c_str(), (m_app + ".exe").c_str(), FALSE)) << LineAppPath();
        SetWord(0);
        ReadChecksums();
        SetChecksumsIn("Firmware Version Check");
        emu.ClearLog();
    }

    void TearDown() override
    {
        AfxSetFileDialogChooser(nullptr);
        CFactoryVSToolDlg::SetAdjustmentWorkers(nullptr, nullptr);
        CWaitDeviceArrival::SetDeviceNotificationFunctions(nullptr, nullptr);
        ::DeleteFileA(m_ini.c_str());
        for (const std::string& f : {Record(), m_app + ".exe", m_folder + "\\bogus.exe"})
            ::DeleteFileA(f.c_str());
        ::RemoveDirectoryA(m_folder.c_str());
        ::RemoveDirectoryA(m_root.c_str());
        DeviceDialogTest::TearDown();
    }

    static std::string LineAppPath()
    {
        std::string path = "Z:";
        for (const char* p = TX_LINEAPP; *p; ++p)
            path += *p == '/' ? '\\' : *p;
        return path;
    }
    // A good unit for the registration adjustment of All Adjustment.
    void LoadGoodRegistUnit()
    {
        scanner->m_Settings.Load("Scanner");
        EmuSheet chart = {EMU_SHEET_REGIST_CHART, 0};
        ASSERT_TRUE(emu.SetSheets(&chart, 1));
        const BYTE resist[4] = {0, 20, 0xFF, 0xF6};
        ASSERT_TRUE(emu.SetVendorItem("resist", resist, sizeof resist));
        ASSERT_TRUE(emu.SetRegistErrors(0, 0));
    }
    // The emulated scanner's comings and goings reach the device-arrival
    // wait.
    void UseEmulatedArrivals()
    {
        ASSERT_NE(nullptr, emu.RegisterArrivalWindow) << "the stand-in announces no arrivals";
        CWaitDeviceArrival::SetDeviceNotificationFunctions(
            reinterpret_cast<PFN_REGISTERDEVICENOTIFICATIONA>(emu.RegisterArrivalWindow),
            reinterpret_cast<PFN_UNREGISTERDEVICENOTIFICATION>(emu.UnregisterArrivalWindow));
    }

    // What the stand-in application wrote when it ran ("" when it did not).
    std::string Record() const { return m_app + ".exe.ran"; }
    std::string RecordText() const
    {
        std::ifstream in(Record().c_str(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void SetIni(const char* section, const char* key, const std::string& value)
    {
        ASSERT_TRUE(::WritePrivateProfileStringA(section, key, value.c_str(), m_ini.c_str()));
    }

    // The unit's three section checksums as the tool shows them.
    void ReadChecksums()
    {
        DWORD sums[ZentapSectionCount] = {};
        CScannerParvane* pScanner = scanner.get();
        ReadZentapSections([pScanner](DWORD s, DWORD n) { return pScanner->CmdGetAreaChecksum(s, n); }, sums);
        for (int i = 0; i < ZentapSectionCount; ++i)
            m_sums[i] = (LPCSTR)FormatZentapChecksum(sums[i]);
    }
    // The reference values in `section`, upper-cased in the ini file (the
    // tool shows lower case).
    void SetChecksumsIn(const char* section)
    {
        for (int i = 0; i < ZentapSectionCount; ++i) {
            std::string upper = m_sums[i];
            std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
            SetIni(section, GetZentapIniKey(i + 1), upper);
        }
    }

    void SetWord(DWORD word)
    {
        std::vector<BYTE> item = emu.VendorItem("sensorStatus");
        ASSERT_GE(item.size(), 4u);
        for (int i = 0; i < 4; ++i)
            item[i] = (BYTE)(word >> (24 - 8 * i));
        ASSERT_TRUE(emu.SetVendorItem("sensorStatus", item.data(), (DWORD)item.size()));
    }

    std::vector<BYTE> CounterPageBytes()
    {
        std::vector<BYTE> page(CounterPage::Size);
        emu.GetPage(CounterPage::DataType, CounterPage::Qualifier, page.data(), (DWORD)page.size());
        return page;
    }
    bool CountersAreZero()
    {
        std::vector<BYTE> page = CounterPageBytes();
        for (size_t offset : CounterPage::CounterFields)
            if (DevicePage::GetDword(page.data(), offset) != 0)
                return false;
        return true;
    }
    // WRITE(10) blocks of the counter page.
    size_t CounterWrites()
    {
        size_t n = 0;
        for (const ScannerCommand& c : Commands())
            n += c.Opcode() == 0x2A && c.entry.cdb[2] == CounterPage::DataType &&
                 c.entry.cdb[5] == CounterPage::Qualifier;
        return n;
    }

    // A visible message box of the user-interface thread, now.
    static bool MessageBoxShown(DWORD uiThread)
    {
        bool found = false;
        ::EnumThreadWindows(
            uiThread,
            [](HWND h, LPARAM p) {
                if (::IsWindowVisible(h) && UiDriver::IsMessageBox(h)) {
                    *reinterpret_cast<bool*>(p) = true;
                    return FALSE;
                }
                return TRUE;
            },
            (LPARAM)&found);
        return found;
    }

    // The first show: the checksum check (answering its box when one is
    // expected), then the serial box, left with Esc; the factory dialog.
    HWND PassFirstShow(UiDriver& ui, const char* pszBox = nullptr)
    {
        if (pszBox) {
            EXPECT_EQ(std::string(pszBox), ui.AnswerNextMessageBox(IDOK));
        }
        HWND hSerial = ui.WaitForDialog("Dialog");
        ui.PressKey(VK_ESCAPE);
        ui.WaitUntilClosed(hSerial);
        return ui.WaitForDialog("K480IITool");
    }

    // Runs the dialog while script drives it; its DoModal result.
    INT_PTR Run(const std::function<void(UiDriver&)>& script, DWORD timeoutMs = 30000)
    {
        m_uiThread = ::GetCurrentThreadId();
        return RunModalScript([&] { return dlg.DoModal(); }, script, timeoutMs);
    }

    CFactoryVSToolDlg dlg;
    DWORD m_uiThread = 0;
    std::string m_ini, m_root, m_folder, m_app;
    std::string m_sums[ZentapSectionCount];
};

inline bool Shown(HWND hDlg, int id)
{
    HWND h = ::GetDlgItem(hDlg, id);
    return h && ::IsWindowVisible(h);
}
