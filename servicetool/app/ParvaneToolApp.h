#pragma once
// The application object of TulmoToolII. The whole run happens inside
// InitInstance: the role check, the logs, the scanner's settings, the probe,
// the top dialog of the role, and the release of the scanner. It always
// answers FALSE, so the class library's message pump never runs.
#include "OvnArchive.h"
#include "ScannerParvane.h"
#include "WinApp.h"

class CParvaneToolApp : public CWinApp {
public:
    CParvaneToolApp();

    BOOL InitInstance() override;

    // The role of the first access code that matches; 0 when the user
    // cancelled the password dialog.
    int CheckUser();
    // Reads General/"WRITELOG" (forced on, in memory only, for the checker
    // role) and starts a fresh debug log when it is on.
    void SetupDebugLog();

    // Each runs its role's top dialog as the application's main window and
    // answers its DoModal result (-1 when the dialog could not be run).
    int RunCheckerDlg();
    int RunFactoryDlg();
    int RunSupplierDlg();
    int RunMainDlg();

    CScannerParvane m_Scanner;
    CString m_strGeneralSection;
    int m_nUserRole = 0;
    COvnArchiveLong m_WriteLog;

private:
    // Runs the top dialog of m_nUserRole.
    void RunTopDialog();
    // Releases the scanner and saves its settings; a failure skips the rest.
    void ShutDownScanner();
};
