/*
 * Gives each main-dialog test its own profile. SetUp deletes and recreates a registry subtree
 * named after the suite, the test and the process id, and redirects HKEY_CURRENT_USER to it, so
 * the application object's profile writes land there. It then has the base fixture start its
 * scanner, seeds it and makes it the application's scanner. TearDown undoes these steps in
 * reverse: the scanner goes before the application object, and the redirection is lifted before
 * the subtree is deleted. RunMainDialog sets the role before the dialog object is built and
 * returns what DoModal returned.
 */
#include "MainDialogFixture.h"

void MainDialogTest::SetUp()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_root = std::string("Software\\TxMainDialogTests\\") + info->test_suite_name() + "." + info->name() + "." +
             std::to_string(GetCurrentProcessId());
    // Clears whatever an earlier run with the same name and process id left, so each test starts
    // from an empty profile.
    RegDeleteTreeA(HKEY_CURRENT_USER, m_root.c_str());
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, m_root.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &m_hUser, nullptr));
    // From here on, HKEY_CURRENT_USER in this process resolves to m_hUser, the test's own subtree.
    ASSERT_EQ(ERROR_SUCCESS, RegOverridePredefKey(HKEY_CURRENT_USER, m_hUser));
    m_app = new CWinApp("K480IITool");
    m_app->SetRegistryKey("Tarvo Electronics Inc.\\TulmoII-ServiceTool");

    ScannerTest::SetUp();
    // After a fatal failure in the base setup there is no usable scanner, so seeding it is
    // skipped.
    if (HasFatalFailure())
        return;
    scanner->StartScanner();
    scanner->SetSerialNumber("TX480II-0042");
    scanner->SetTotalCount(12345);
    scanner->SetImageSensorTypes(0, 0);
    emu.ClearLog();
    AfxSetScanner(scanner.get());
}

void MainDialogTest::TearDown()
{
    AfxSetScanner(nullptr);
    AfxSetUserRole(RoleNone);
    ScannerTest::TearDown();
    delete m_app;
    m_app = nullptr;
    // Passing nullptr lifts the redirection before the subtree is deleted through the real key.
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    if (m_hUser)
        RegCloseKey(m_hUser);
    RegDeleteTreeA(HKEY_CURRENT_USER, m_root.c_str());
}

INT_PTR MainDialogTest::RunMainDialog(int nRole, const std::function<void(UiDriver&)>& script)
{
    AfxSetUserRole(nRole);
    CParvaneToolDlg dlg;
    return RunModalScript([&] { return dlg.DoModal(); }, script);
}

HWND MainDialogTest::WaitForMainDialog(UiDriver& ui)
{
    // The dialog must also be enabled. While a message box opened during its start is up, the
    // dialog is disabled, so the script answers that box first.
    return ui.WaitForWindow(
        [](HWND h) { return GetDlgItem(h, IDC_MAIN_STATUS) != nullptr && IsWindowEnabled(h); }, "main dialog");
}

long MainDialogTest::StoredScannerSetting(const char* pszEntry) const
{
    DWORD value = 0, size = sizeof value;
    // The profile path is Software, the registry key given in SetUp and the application name,
    // followed by the Scanner section.
    const LONG r = RegGetValueA(HKEY_CURRENT_USER,
                                "Software\\Tarvo Electronics Inc.\\TulmoII-ServiceTool\\K480IITool\\Scanner",
                                pszEntry, RRF_RT_REG_DWORD, nullptr, &value, &size);
    // -1 stands for a missing value as well as for one that is not a DWORD.
    return r == ERROR_SUCCESS ? (long)value : -1;
}
