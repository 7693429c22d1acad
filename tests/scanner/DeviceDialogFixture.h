#pragma once
// A dialog of the tool on the emulated scanner: the scanner probed and
// registered as the application's, an application object whose profile is
// a key of the test's own (removed afterwards), and no role left behind.
// RunTranslatedDialog runs a dialog as its opener does.
#include "CDialog.h"
#include "CDialogTemplate.h"
#include "ScannerFixture.h"
#include "TranslateDialog.h"
#include "UiDriver.h"
#include "UserRole.h"
#include "WinApp.h"

#include <string>

// From its template with the translated font, modally, while script drives
// it; the DoModal result, or -2 when the template cannot be loaded.
inline INT_PTR RunTranslatedDialog(CDialog& dlg, UINT nIDTemplate, const std::function<void(UiDriver&)>& script,
                                   DWORD timeoutMs = 10000)
{
    CDialogTemplate dlgTemplate;
    if (!InitTranslatedTemplate(dlg, dlgTemplate, nIDTemplate))
        return -2;
    return RunModalScript([&] { return dlg.DoModal(); }, script, timeoutMs);
}

class DeviceDialogTest : public ScannerTest {
protected:
    void SetUp() override
    {
        ScannerTest::SetUp();
        if (HasFatalFailure())
            return;
        AfxSetScanner(scanner.get());
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_key = std::string("TxDeviceDialogTests\\") + info->test_suite_name() + "." + info->name() + "." +
                std::to_string(GetCurrentProcessId());
        RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + m_key).c_str());
        m_app = new CWinApp("K480IITool");
        m_app->SetRegistryKey(m_key.c_str());
    }

    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
        if (!m_key.empty())
            RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + m_key).c_str());
        AfxSetUserRole(RoleNone);
        AfxSetScanner(nullptr);
        ScannerTest::TearDown();
    }

    CWinApp* m_app = nullptr;
    std::string m_key;
};
