// The main dialog's adjustment and check commands: each step runs in the
// adjustment runner or a wait box, and a failed step ends its command (and a
// running All Adjustment) after a fixed text.
#include "ParvaneToolDlg.h"

#include "AdjustmentDlg.h"
#include "AdjustmentProgress.h"
#include "AfxException.h"
#include "AfxMessageBox.h"
#include "CDialogTemplate.h"
#include "CheckerWizard.h"
#include "CmdErrorBox.h"
#include "LightGuideCorrection.h"
#include "MainAdjustCommands.h"
#include "ScannerParvane.h"
#include "TranslateDialog.h"
#include "UserRole.h"
#include "WaitDeviceArrival.h"
#include "WaitDialog.h"

namespace {

// Selectors of the light-guide measurement.
enum { LightBySheet = 0, LightByPlate = 1 };

// The user has been told; the command ends here.
[[noreturn]] void FailStep(const char* pszText)
{
    AfxMessageBox(pszText, MB_OK);
    AfxThrowUserException();
}

// The runner from its template with the translated font; its result.
INT_PTR RunAdjustment(CAdjustmentDlg& dlg, CWnd* pParent)
{
    CDialogTemplate dlgTemplate;
    InitTranslatedTemplate(dlg, dlgTemplate, CAdjustmentDlg::IDD, pParent);
    return dlg.DoModal();
}

int AdjustDocumentSensor(void*)
{
    AfxGetScanner()->AdjustDocumentSensor();
    return 0;
}

// Lowers the running count however All Adjustment ends.
class CAllAdjustmentRun {
public:
    explicit CAllAdjustmentRun(volatile LONG& nRunning) : m_nRunning(nRunning) { ::InterlockedIncrement(&m_nRunning); }
    ~CAllAdjustmentRun() { ::InterlockedDecrement(&m_nRunning); }
    CAllAdjustmentRun(const CAllAdjustmentRun&) = delete;
    CAllAdjustmentRun& operator=(const CAllAdjustmentRun&) = delete;

private:
    volatile LONG& m_nRunning;
};

} // namespace

int CParvaneToolDlg::NextRunNumber()
{
    ++m_nRunNumber;
    return m_nAllAdjustRunning ? m_nRunNumber : 0;
}

void CParvaneToolDlg::WaitForScannerReturn()
{
    CWaitDeviceArrival dlg(this);
    dlg.m_nMode = CWaitDeviceArrival::ModeReselect;
    dlg.m_strText = "Wait!\nA little more.";
    if (dlg.DoModal() != IDOK) {
        m_bScannerReturnOwed = TRUE;
        UpdateStatus();
        FailStep("Scanner Reconnect : Error");
    }
    m_bScannerReturnOwed = FALSE;
}

void CParvaneToolDlg::LeaveBootProgram()
{
    // A scanner that runs only its boot program by itself is not ours to
    // move: only the return a light-guide step owes is made up for.
    CScannerParvane* pScanner = AfxGetScanner();
    if (pScanner && m_bScannerReturnOwed && pScanner->m_bBootMode)
        WaitForScannerReturn();
    m_bScannerReturnOwed = FALSE;
}

void CParvaneToolDlg::NoteLightGuideFailure()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (pScanner && pScanner->m_bBootMode) {
        m_bScannerReturnOwed = TRUE;
        UpdateStatus();
    }
}

void CParvaneToolDlg::OnAllAdjustment()
{
    CAllAdjustmentRun run(m_nAllAdjustRunning);
    m_nRunNumber = 0;
    OnRegistSensorAdjustment();
    OnRegistAdjustment();
    OnLightAdjustment();
    if (CScannerParvane* pScanner = AfxGetScanner())
        pScanner->CmdReserveUnit();
    UpdateStatus();
    if (AfxGetUserRole() == RoleService)
        AfxMessageBox("Completed", MB_OK);
}

void CParvaneToolDlg::OnRegistSensorAdjustment()
{
    LeaveBootProgram();
    CWaitDialog dlg(this);
    dlg.SetMessage(NumberedText(NextRunNumber(), "RegistSensorAdjustment"), TRUE);
    if (dlg.Run(RunRegistSensorAdjustment, this) != 0)
        FailStep("Regist Sensor Adjustment : Error");
}

void CParvaneToolDlg::OnRegistAdjustment()
{
    LeaveBootProgram();
    CAdjustmentDlg dlg(this);
    dlg.m_pOperationParam = this;
    dlg.m_bCheckSensorConnection = 1;
    dlg.m_bRegistAdjustment = 1;
    dlg.m_bClearCounters = 0;
    dlg.m_nNumber = NextRunNumber();
    if (RunAdjustment(dlg, this) != IDOK)
        FailStep("Regist Adjustment : Error");
    UpdateStatus();
}

void CParvaneToolDlg::OnLightAdjustment()
{
    LeaveBootProgram();
    {
        CAdjustmentDlg dlg(this);
        dlg.m_pOperationParam = this;
        dlg.m_bCheckSensorConnection = 1;
        if (RunAdjustment(dlg, this) != IDOK)
            FailStep("CIS Sensor Connected : Error");
    }
    {
        CWaitDialog dlg(this);
        dlg.SetMessage(NumberedText(NextRunNumber(), "Wait!\nA minute to complete for Light Adjustment."), TRUE);
        int nSelector = LightBySheet;
        if (dlg.Run(WriteDokotaiData, &nSelector) != 0) {
            NoteLightGuideFailure();
            FailStep("Light Adjustment : Error");
        }
    }
    // The new data take effect once the scanner has restarted.
    WaitForScannerReturn();
    UpdateStatus();
}

void CParvaneToolDlg::OnLightAdjustmentByPlate()
{
    LeaveBootProgram();
    {
        CWaitDialog dlg(this);
        int nSelector = LightByPlate;
        // Its only failure is a device error, which the wait box has shown;
        // the scanner may have been switched to its boot program already.
        if (dlg.Run(WriteDokotaiData, &nSelector) != 0) {
            NoteLightGuideFailure();
            return;
        }
    }
    // The flash write left the scanner in its boot program, as the sheet
    // method does.
    WaitForScannerReturn();
    UpdateStatus();
}

void CParvaneToolDlg::OnDocumentSensorAdjustment()
{
    LeaveBootProgram();
    CAdjustmentDlg dlg(this);
    dlg.m_pfnOperation = AdjustDocumentSensor;
    dlg.m_pOperationParam = this;
    RunAdjustment(dlg, this);
}

void CParvaneToolDlg::OnBoardCheck()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    BOOL bUltrasonic = FALSE;
    try {
        InquireBoardCheckInfo(*pScanner);
        bUltrasonic = HasUltrasonicSensor(pScanner->m_strProduct);
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
    }
    RunCheckerWizard(this, nullptr,
                     CheckerSensorPage | (bUltrasonic ? CheckerUltrasonicPage : 0u) | CheckerMotorPage | CheckerCmosPage |
                         CheckerFirmwarePage);
}
