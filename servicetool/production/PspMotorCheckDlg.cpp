#include "PspMotorCheckDlg.h"
#include "CheckProcStatusManager.h"
#include "CmdError.h"
#include "ScannerParvane.h"

namespace {

const UINT_PTR kMotorTimer = 100;
// One motor check at a time in the process: a second timer tick while one
// runs does nothing.
volatile LONG g_motorCheckRunning = 0;

} // namespace

CPspMotorCheckDlg::CPspMotorCheckDlg(CResultSet* pResultSet)
    : CCheckTemplatePropertyPage(IDD_PSP_MOTOR_CHECK, pResultSet)
{
}

CPspMotorCheckDlg::~CPspMotorCheckDlg() = default;

BOOL CPspMotorCheckDlg::OnInitDialog()
{
    BOOL r = CCheckTemplatePropertyPage::OnInitDialog();
    m_btnRetryAll.SubclassDlgItem(IDC_CHECK_RETRY_ALL, this);
    return r;
}

BOOL CPspMotorCheckDlg::OnSetActive()
{
    BOOL r = CCheckTemplatePropertyPage::OnSetActive();
    m_bCheckPending = TRUE;
    SetTimer(kMotorTimer, 1000);
    return r;
}

void CPspMotorCheckDlg::CancelPendingCheck()
{
    m_bCheckPending = FALSE;
    if (m_hWnd)
        KillTimer(kMotorTimer);
}

// Leaving the page calls its check off before anything else happens: a
// check started on a hidden page would spin the motor, record a result and
// move the wizard away from the page the operator chose.
BOOL CPspMotorCheckDlg::OnKillActive()
{
    CancelPendingCheck();
    return CCheckTemplatePropertyPage::OnKillActive();
}

void CPspMotorCheckDlg::OnDestroy()
{
    CancelPendingCheck();
    CCheckTemplatePropertyPage::OnDestroy();
}

BOOL CPspMotorCheckDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_CHECK_SKIP)
        CancelPendingCheck();
    return CCheckTemplatePropertyPage::OnCommand(wParam, lParam);
}

void CPspMotorCheckDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kMotorTimer) {
        CCheckTemplatePropertyPage::OnTimer(nIDEvent);
        return;
    }
    // A tick already queued when the check was called off.
    if (!m_bCheckPending) {
        KillTimer(kMotorTimer);
        return;
    }
    if (::InterlockedCompareExchange(&g_motorCheckRunning, 1, 0) != 0)
        return;
    KillTimer(kMotorTimer);
    m_bCheckPending = FALSE;
    RunMotorCheck();
    ::InterlockedExchange(&g_motorCheckRunning, 0);
}

BOOL CPspMotorCheckDlg::WatchSpeed(WORD wMin, WORD wMax, const std::function<WORD()>& readSpeed,
                                   const std::function<void()>& wait)
{
    int remaining = 3000;
    int count = 10;
    for (;;) {
        remaining -= 100;
        if (remaining == 0 || count == 0)
            break;
        wait();
        WORD s = readSpeed();
        if (wMin <= s && s < wMax)
            --count;
        else
            count = 10;
    }
    return count == 0;
}

void CPspMotorCheckDlg::RunMotorCheck()
{
    m_btnRetryAll.EnableWindow(FALSE);
    CMotorCheckStatusMessanger status(this);
    const char* lines[] = {"フィードモーターのチェック", nullptr};
    status.PostStatusLines(lines);
    WORD wMin = (WORD)GetIniInt("Motor Check Speed Min", 0);
    WORD wMax = (WORD)GetIniInt("Motor Check Speed Max", 255);

    CScanner* pScanner = AfxGetScanner();
    BOOL bPassed = FALSE;
    CCmdErrorPtr error;
    try {
        pScanner->CmdMainMotorStart(300, FALSE, TRUE);
        bPassed = WatchSpeed(
            wMin, wMax, [&] { return pScanner->CmdGetMotorSpeed(); }, [] { ::Sleep(100); });
    } catch (CCmdError* e) {
        error.reset(e);
    }
    // The motor is stopped on every path: it must never be left running.
    try {
        pScanner->CmdMainMotorStop();
    } catch (CCmdError* e) {
        CCmdErrorPtr stopError(e);
        if (!error)
            error = std::move(stopError);
    }
    if (error) {
        bPassed = FALSE;
        MessageBox(error->GetErrorMessage());
    }
    m_btnRetryAll.EnableWindow(TRUE);
    WaitBeforeCheck();
    if (bPassed) {
        RecordOK();
        AdvancePage();
    } else {
        RecordNG();
    }
}
