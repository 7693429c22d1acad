#pragma once
// Checker pages in a real wizard on the emulated scanner, with the tool ini
// file beside the test program (removed afterwards), a clock and a key state
// the test sets.
#include "CheckTemplatePropertyPage.h"
#include "CheckerClock.h"
#include "CheckerIni.h"
#include "CheckerKeyState.h"
#include "CheckerPropSheet.h"
#include "DeviceDialogFixture.h"
#include "ResultSet.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CheckerPageTest : public DeviceDialogTest {
protected:
    void SetUp() override
    {
        DeviceDialogTest::SetUp();
        if (HasFatalFailure())
            return;
        m_ini = GetToolIniPath();
        ::DeleteFileA(m_ini);
        s_ticks = 1000;
        s_step = 50;
        s_shift = false;
        SetCheckerTickSource(&StepClock);
        SetCheckerKeyStateSource(&ShiftState);
        for (const char* section : {"Sensor Check", "USS Check", "Motor Check", "CMOS Check", "Firmware Version Check"})
            SetIni(section, "WaitTime", "0");
    }

    void TearDown() override
    {
        SetCheckerTickSource(nullptr);
        SetCheckerKeyStateSource(nullptr);
        ::DeleteFileA(m_ini);
        emu.ClearFaults();
        DeviceDialogTest::TearDown();
    }

    void SetIni(const char* section, const char* key, const std::string& value)
    {
        ASSERT_TRUE(::WritePrivateProfileStringA(section, key, value.c_str(), m_ini));
    }

    // Runs the pages in a wizard titled "Unit checker" while script drives
    // it; the sheet's result.
    INT_PTR RunWizard(const std::vector<CCheckTemplatePropertyPage*>& pages,
                      const std::function<void(UiDriver&, HWND)>& script, DWORD timeoutMs = 20000)
    {
        CCheckerPropSheet sheet("Unit checker");
        sheet.m_psh.dwFlags |= PSH_WIZARD;
        for (CCheckTemplatePropertyPage* p : pages)
            sheet.AddPage(p);
        return RunModalScript([&] { return sheet.DoModal(); },
                              [&](UiDriver& ui) {
                                  if (m_beforeSheet)
                                      m_beforeSheet(ui);
                                  script(ui, ui.WaitForSheet(" checker"));
                              },
                              timeoutMs);
    }

    bool HasLine(const std::string& line)
    {
        std::string text = (LPCSTR)results.Text();
        return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
    }

    // Vendor blocks FF 00 <kind> with the 24-bit code at 3.
    size_t CountKindAndCode(BYTE kind, DWORD code)
    {
        size_t n = 0;
        for (const ScannerCommand& c : Commands())
            n += c.Opcode() == 0xFF && c.entry.cdb[2] == kind &&
                 ((DWORD)c.entry.cdb[3] << 16 | (DWORD)c.entry.cdb[4] << 8 | c.entry.cdb[5]) == code;
        return n;
    }

    WORD MainMotorSpeed()
    {
        std::vector<BYTE> m = emu.VendorItem("mainMotor");
        return m.size() >= 2 ? (WORD)(m[0] << 8 | m[1]) : 0xFFFF;
    }

    static DWORD StepClock() { return s_ticks.fetch_add(s_step.load()); }
    static SHORT ShiftState(int vKey) { return (vKey == VK_SHIFT && s_shift) ? (SHORT)0x8000 : 0; }

    static inline std::atomic<DWORD> s_ticks{1000};
    static inline std::atomic<DWORD> s_step{50};
    static inline std::atomic<bool> s_shift{false};

    CResultSet results;
    CString m_ini;
    // Run by the script before it looks for the sheet.
    std::function<void(UiDriver&)> m_beforeSheet;
};

inline bool ButtonLive(HWND hDlg, int id)
{
    HWND h = GetDlgItem(hDlg, id);
    return h && IsWindowVisible(h) && IsWindowEnabled(h);
}
