#include "ParvaneToolApp.h"
#include "CDialogTemplate.h"
#include "CheckerDlg.h"
#include "CmdError.h"
#include "Config.h"
#include "DebugLog.h"
#include "FactoryVSToolDlg.h"
#include "Localization.h"
#include "OvnTrace.h"
#include "ParvaneToolDlg.h"
#include "ProfileSettings.h"
#include "QuikletAccess.h"
#include "SupplierDlg.h"
#include "TranslateDialog.h"
#include "UserCheck.h"
#include "UserRole.h"

namespace {

const char kRegistryKey[] = "Tarvo Electronics Inc.\\TulmoII-ServiceTool";

COvnTrace& Trace()
{
    return *COvnTrace::GetInstance();
}

// Tells the one-touch component to suspend or resume for the model of the
// probed device and takes or releases its mutex (Windows 2000 only). A
// device of no known model leaves both alone; the outcome changes nothing.
void QuikletForDevice(const CString& strDeviceName, int nFlag)
{
    const DeviceModelMutex* pModel = FindDeviceModelMutex(strDeviceName);
    if (pModel)
        AccessToQuiklet(pModel->pszMutexName, pModel->pszModel, nFlag);
}

} // namespace

CParvaneToolApp theApp;

CParvaneToolApp::CParvaneToolApp()
{
    SetCurrentLanguage(GetUserDefaultLangID());
    SetAppName("K480IITool");
    AfxSetScanner(&m_Scanner);
}

BOOL CParvaneToolApp::InitInstance()
{
    // Dialogs of this tool host no ActiveX controls, so there is no control
    // container to enable.
    SetRegistryKey(kRegistryKey);
    m_strGeneralSection = "General";

    m_nUserRole = CheckUser();
    AfxSetUserRole(m_nUserRole);
    if (m_nUserRole == RoleNone)
        return FALSE;

    SetupDebugLog();
    m_Scanner.m_bWriteLog = m_WriteLog;

    Trace().Print("m_Scanner.StartScanner start");
    m_Scanner.StartScanner();

    CConfig cfg(GetAcceptedDeviceNames(m_nUserRole), &m_Scanner);
    Trace().Print("cfg.Probe start");
    if (!cfg.Probe())
        return FALSE;
    Trace().Print("cfg.Probe end");
    QuikletForDevice(m_Scanner.m_strDeviceName, QUIKLET_SUSPEND);

    Trace().Print("Open dialog...");
    m_Scanner.CmdReserveUnit();
    RunTopDialog();
    Trace().Print("Dialog is closed.");

    ShutDownScanner();

    Trace().Print("TulmoII sequence.");
    QuikletForDevice(m_Scanner.m_strDeviceName, QUIKLET_RESUME);
    Trace().Print("ParvaneTool end.\r\n\r\n");
    return FALSE;
}

int CParvaneToolApp::CheckUser()
{
    return CheckUserRole(m_strGeneralSection);
}

void CParvaneToolApp::SetupDebugLog()
{
    ReadProfileLong(m_WriteLog, m_strGeneralSection, "WRITELOG", 0);
    // The checker's switch is forced in memory only: nothing saves it.
    m_WriteLog.value = SetupDebugLogForRole(m_nUserRole, m_WriteLog.value);
}

void CParvaneToolApp::RunTopDialog()
{
    switch (m_nUserRole) {
    case RoleChecker:
        RunCheckerDlg();
        break;
    case RoleFactory:
        // Only a dialog that ran can have ended successfully.
        if (RunFactoryDlg() != -1)
            DebugLog("CFactoryVSToolDlg DoModal() successfully end\r\n");
        break;
    case RoleSupplier:
        if (RunSupplierDlg() != -1)
            DebugLog("CSupplierDlg DoModal() successfully end\r\n");
        break;
    default:
        RunMainDlg();
        break;
    }
}

void CParvaneToolApp::ShutDownScanner()
{
    try {
        Trace().Print("AfxGetScanner()->CmdClearKeyBuffer calling ...");
        m_Scanner.CmdClearKeyBuffer();
        Trace().Print("AfxGetScanner()->CmdReleaseUnit calling ...");
        m_Scanner.CmdReleaseUnit();
        m_Scanner.SerializeSettings(0);
        m_Scanner.UnloadDevice();
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
        DebugLog("TulmoII Tool Unload process : unknown error occured!\r\n");
    } catch (...) {
        DebugLog("TulmoII Tool Unload process : unknown error occured!\r\n");
    }
}

int CParvaneToolApp::RunCheckerDlg()
{
    CCheckerDlg dlg;
    m_pMainWnd = &dlg;
    const int result = (int)dlg.DoModal();
    m_pMainWnd = nullptr;
    return result;
}

int CParvaneToolApp::RunFactoryDlg()
{
    CFactoryVSToolDlg dlg;
    m_pMainWnd = &dlg;
    const int result = (int)dlg.DoModal();
    m_pMainWnd = nullptr;
    return result;
}

int CParvaneToolApp::RunSupplierDlg()
{
    // Its own font, not translated: straight from its template.
    CSupplierDlg dlg;
    m_pMainWnd = &dlg;
    const int result = (int)dlg.DoModal();
    m_pMainWnd = nullptr;
    return result;
}

int CParvaneToolApp::RunMainDlg()
{
    CParvaneToolDlg dlg;
    CDialogTemplate dlgTemplate;
    if (!InitTranslatedTemplate(dlg, dlgTemplate, CParvaneToolDlg::IDD))
        return -1;
    m_pMainWnd = &dlg;
    const int result = (int)dlg.DoModal();
    m_pMainWnd = nullptr;
    return result;
}
