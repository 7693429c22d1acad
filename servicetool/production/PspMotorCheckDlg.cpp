#include "PspMotorCheckDlg.h"
#include "CheckProcStatusManager.h"
#include "CmdError.h"
#include "ScannerParvane.h"

namespace {

const UINT_PTR kMotorTimer = 100;
// One shot each: the next speed reading is due; the wait after the check
// is over.
const UINT_PTR kSpeedTimer = 101;
const UINT_PTR kSettleTimer = 102;
const UINT kSpeedPeriodMs = 100;
// One motor check at a time in the process: a second timer tick while one
// runs (from its start to its result) does nothing.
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
    if (m_hWnd) {
        KillTimer(kMotorTimer);
        KillTimer(kSpeedTimer);
        KillTimer(kSettleTimer);
    }
    // A check under way is called off: the motor stops, nothing is recorded.
    const int nPhase = m_nPhase;
    if (nPhase == PhaseIdle)
        return;
    m_nPhase = PhaseIdle;
    if (nPhase == PhaseWatching) {
        try {
            AfxGetScanner()->CmdMainMotorStop();
        } catch (CCmdError* e) {
            CCmdErrorPtr dropped(e); // the page is being left: nobody to tell
        }
    }
    if (m_btnRetryAll.m_hWnd)
        m_btnRetryAll.EnableWindow(TRUE);
    ::InterlockedExchange(&g_motorCheckRunning, 0);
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
    if (nIDEvent == kSpeedTimer) {
        OnSpeedTick();
        return;
    }
    if (nIDEvent == kSettleTimer) {
        OnSettled();
        return;
    }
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
}

void CPspMotorCheckDlg::RunMotorCheck()
{
    m_btnRetryAll.EnableWindow(FALSE);
    CMotorCheckStatusMessanger status(this);
    const char* lines[] = {"フィードモーターのチェック", nullptr};
    status.PostStatusLines(lines);
    const WORD wMin = (WORD)GetIniInt("Motor Check Speed Min", 0);
    const WORD wMax = (WORD)GetIniInt("Motor Check Speed Max", 255);
    m_Watch = CMotorSpeedWatch(wMin, wMax);
    m_nPhase = PhaseWatching;
    try {
        AfxGetScanner()->CmdMainMotorStart(300, FALSE, TRUE);
    } catch (CCmdError* e) {
        FinishWatch(CCmdErrorPtr(e));
        return;
    }
    NextReading();
}

void CPspMotorCheckDlg::NextReading()
{
    if (m_Watch.WantsReading())
        SetTimer(kSpeedTimer, kSpeedPeriodMs);
    else
        FinishWatch(nullptr);
}

void CPspMotorCheckDlg::OnSpeedTick()
{
    KillTimer(kSpeedTimer);
    if (m_nPhase != PhaseWatching)
        return;
    try {
        m_Watch.Take(AfxGetScanner()->CmdGetMotorSpeed());
    } catch (CCmdError* e) {
        FinishWatch(CCmdErrorPtr(e));
        return;
    }
    NextReading();
}

void CPspMotorCheckDlg::FinishWatch(CCmdErrorPtr error)
{
    // The motor is stopped on every path: it must never be left running.
    try {
        AfxGetScanner()->CmdMainMotorStop();
    } catch (CCmdError* e) {
        CCmdErrorPtr stopError(e);
        if (!error)
            error = std::move(stopError);
    }
    m_bPassed = !error && m_Watch.Passed();
    m_nPhase = PhaseSettling;
    if (error)
        MessageBox(error->GetErrorMessage());
    // The box's own loop may have seen the page left meanwhile.
    if (m_nPhase != PhaseSettling)
        return;
    m_btnRetryAll.EnableWindow(TRUE);
    const int ms = GetIniInt("WaitTime", 200);
    SetTimer(kSettleTimer, ms > 0 ? (UINT)ms : 0);
}

void CPspMotorCheckDlg::OnSettled()
{
    KillTimer(kSettleTimer);
    if (m_nPhase != PhaseSettling)
        return;
    m_nPhase = PhaseIdle;
    ::InterlockedExchange(&g_motorCheckRunning, 0);
    if (m_bPassed) {
        RecordOK();
        AdvancePage();
    } else {
        RecordNG();
    }
}
