/*
 * Runs the motor dialog. The toggle buttons switch the main motor, flapper, shutter and clutch,
 * and each button renames itself after a click. The jog bar sets the pick motor's speed: every
 * scroll event moves the bar through NextScrollPosition, and at each scroll end the jog motor
 * stops. A one-shot timer then restarts it after JogRestartPauseMs, unless "Jog Stop" or the
 * window's destruction cancelled the restart first. Device errors are dropped without a message.
 */
#include "MotorDlg.h"
#include "CmdError.h"
#include "Localization.h"
#include "ScannerParvane.h"
#include "TranslateDialog.h"

#include <algorithm>

namespace {

// The jog bar's range. kJogMin is also the speed StartJog uses when the bar has no window.
const int kJogMin = 400;
const int kJogMax = 2000;

} // namespace

int NextScrollPosition(UINT nSBCode, int nThumbPos, int nPos, int nMin, int nMax)
{
    // A page is a tenth of the range. For 400..2000 a page is 1600 / 10 = 160, and a range
    // narrower than 10 still pages by 1.
    const int nPage = std::max(1, (nMax - nMin) / 10);
    int nNew = nPos;
    switch (nSBCode) {
    case SB_LINELEFT:
        nNew = nPos - 1;
        break;
    case SB_LINERIGHT:
        nNew = nPos + 1;
        break;
    case SB_PAGELEFT:
        nNew = nPos - nPage;
        break;
    case SB_PAGERIGHT:
        nNew = nPos + nPage;
        break;
    case SB_LEFT:
        nNew = nMin;
        break;
    case SB_RIGHT:
        nNew = nMax;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        nNew = nThumbPos;
        break;
    // SB_ENDSCROLL and every other code leave the position as it was.
    default:
        return nPos;
    }
    // Example: from 1950, a page right gives 2110, which is clamped to 2000.
    return std::min(nMax, std::max(nMin, nNew));
}

CMotorDlg::CMotorDlg(CWnd* pParentWnd) : CDialog(IDD, pParentWnd) {}

BOOL CMotorDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    TranslateDialog(this);
    m_JogBar.SubclassDlgItem(IDC_MOTOR_JOG_BAR, this);
    m_JogBar.SetScrollRange(kJogMin, kJogMax);
    SetDlgItemInt(IDC_MOTOR_JOG_SPEED, (UINT)m_JogBar.GetScrollPos(), TRUE);
    return TRUE;
}

BOOL CMotorDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only button clicks are handled here; every other notification goes to the base class.
    if (HIWORD(wParam) != BN_CLICKED)
        return CDialog::OnCommand(wParam, lParam);
    switch (LOWORD(wParam)) {
    case IDC_MOTOR_MAIN_START:
        // Toggle shows pszOnText when it switches the part on, so a running main motor's button
        // reads "&Stop".
        Toggle(m_MainMotor, IDC_MOTOR_MAIN_START, "&Stop", "&Start");
        return TRUE;
    case IDC_MOTOR_FLAPPER:
        Toggle(m_Flapper, IDC_MOTOR_FLAPPER, "&Flapper Off", "&Flapper On");
        return TRUE;
    case IDC_MOTOR_SHUTTER:
        Toggle(m_Shutter, IDC_MOTOR_SHUTTER, "Shu&tter Off", "Shu&tter On");
        return TRUE;
    case IDC_MOTOR_CLUTCH:
        Toggle(m_Clutch, IDC_MOTOR_CLUTCH, "Cl&utch Off", "Cl&utch On");
        return TRUE;
    case IDC_MOTOR_JOG_STOP:
        // The pending restart is cancelled before the halt, so the timer cannot start the motor
        // again after this stop.
        CancelJogRestart();
        StopJog();
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

void CMotorDlg::Toggle(CMotor& part, int nID, const char* pszOnText, const char* pszOffText)
{
    // The part's m_bRunning decides the direction, and the label is set before the part is
    // switched.
    if (part.m_bRunning) {
        SetDlgItemText(nID, TranslateString(pszOffText));
        part.Off();
    } else {
        SetDlgItemText(nID, TranslateString(pszOnText));
        part.On();
    }
}

void CMotorDlg::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    // A null pScrollBar stands for the window's own scroll bar. It, like any other bar, goes to
    // the base class.
    if (!pScrollBar || pScrollBar->GetSafeHwnd() != m_JogBar.GetSafeHwnd()) {
        CDialog::OnHScroll(nSBCode, nPos, pScrollBar);
        return;
    }
    SetDlgItemInt(IDC_MOTOR_JOG_SPEED, (UINT)m_JogBar.GetScrollPos(), TRUE);
    int nMin = 0, nMax = 0;
    m_JogBar.GetScrollRange(&nMin, &nMax);
    // The position is applied on every event, thumb tracking included, so a restart runs at the
    // bar's final position.
    m_JogBar.SetScrollPos(NextScrollPosition(nSBCode, (int)nPos, m_JogBar.GetScrollPos(), nMin, nMax));
    if (nSBCode == SB_ENDSCROLL) {
        StopJog();
        // The motor rests a moment before it runs at the new speed; the
        // window stays live meanwhile.
        m_bJogRestartPending = 1;
        // Setting a timer with an ID that is already running replaces it, so quick successive
        // scroll ends restart the motor only once.
        SetTimer(TimerJogRestart, JogRestartPauseMs);
    }
}

void CMotorDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TimerJogRestart) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    // The timer is killed first, so each scroll end fires it at most once.
    KillTimer(TimerJogRestart);
    // A tick that arrives after the restart was cancelled finds the flag cleared and starts
    // nothing.
    if (!m_bJogRestartPending)
        return;
    m_bJogRestartPending = 0;
    StartJog();
}

void CMotorDlg::CancelJogRestart()
{
    m_bJogRestartPending = 0;
    // KillTimer needs the window; without one, only the flag is cleared.
    if (m_hWnd)
        KillTimer(TimerJogRestart);
}

void CMotorDlg::StartJog()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    try {
        // The two trailing arguments are sent as zero.
        pScanner->CmdPickMotorRun(m_JogBar.GetSafeHwnd() ? m_JogBar.GetScrollPos() : kJogMin, 0, 0);
        m_bJogRunning = 1;
    } catch (CCmdError* e) {
        // The error is wrapped in CCmdErrorPtr and dropped without a message, so the running flag
        // stays unset.
        CCmdErrorPtr dropped(e);
    }
}

void CMotorDlg::StopJog()
{
    // Without a jog started here, no halt command is sent.
    if (!m_bJogRunning)
        return;
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    try {
        pScanner->CmdPickMotorHalt(0, 0, 0);
        m_bJogRunning = 0;
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
    }
}

void CMotorDlg::OnDestroy()
{
    // The restart is cancelled while the window still exists, because KillTimer needs it. The
    // motor is halted last, after the base class has destroyed the window.
    CancelJogRestart();
    CDialog::OnDestroy();
    StopJog();
}
