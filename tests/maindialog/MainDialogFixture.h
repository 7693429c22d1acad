#pragma once
// The main dialog's world: the emulated scanner probed and registered as
// the application's scanner (its settings loaded from a private profile),
// an application object with the tool's name and profile key, and a role.
#include "ParvaneToolDlg.h"
#include "ScannerFixture.h"
#include "UiDriver.h"
#include "UserRole.h"
#include "WinApp.h"
#include <string>

class MainDialogTest : public ScannerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the dialog with the role while script drives it; the result of
    // DoModal.
    INT_PTR RunMainDialog(int nRole, const std::function<void(UiDriver&)>& script);
    // The running main dialog.
    static HWND WaitForMainDialog(UiDriver& ui);
    // The stored "Scanner" setting, or -1 when it is not stored.
    long StoredScannerSetting(const char* pszEntry) const;
    // Count of command blocks that write a page (WRITE(10)).
    size_t PageWrites() const { return CountOpcode(0x2A); }

    CWinApp* m_app = nullptr;

private:
    std::string m_root;
    HKEY m_hUser = nullptr;
};
