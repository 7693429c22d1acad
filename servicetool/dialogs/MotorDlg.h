#pragma once
// "Mecha": drives the feed motor, the jog (pick) motor, the flapper, the
// shutter and the clutch by hand. Each toggle button names the action its
// next click performs; the parts switch themselves off when the dialog
// object goes.
#include "CDialog.h"
#include "Motor.h"
#include "StdCtrls.h"
#include "TulmoToolIIResource.h"

class CMotorDlg : public CDialog {
public:
    enum { IDD = IDD_MOTOR };
    enum { TimerJogRestart = 1 };
    explicit CMotorDlg(CWnd* pParentWnd = nullptr);

    BOOL OnInitDialog() override;
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR nIDEvent) override;

    // The jog motor at the bar's position; a device error leaves the flag.
    void StartJog();
    void StopJog();

    // Pause between stopping and restarting the jog motor at a scroll end.
    static const DWORD JogRestartPauseMs = 300;
    // Set from a scroll end until the jog motor restarts; "Jog Stop" and the
    // window's end clear it.
    int m_bJogRestartPending = 0;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    // Switches the part and names the next action on the button.
    void Toggle(CMotor& part, int nID, const char* pszOnText, const char* pszOffText);
    void CancelJogRestart();

    CMainMotor m_MainMotor;
    CClutch m_Clutch;
    CShutter m_Shutter;
    CFlapper m_Flapper;
    CScrollBar m_JogBar;
    int m_bJogRunning = 0;
};

// The scroll position after one scroll event (SB_* code) on a bar with this
// range: lines by 1, pages by a tenth of the range (at least 1), ends, and
// the thumb's position; other codes keep the position. Clamped to the range.
int NextScrollPosition(UINT nSBCode, int nThumbPos, int nPos, int nMin, int nMax);
