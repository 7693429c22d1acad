#pragma once
// Motor page: spins the feed motor 1 s after activation and watches its
// measured speed on the user-interface thread, one reading a 100 ms tick,
// so that the window answers all along. Leaving the page calls a check
// under way off: the motor stops and nothing is recorded.
#include "CheckTemplatePropertyPage.h"
#include "CmdError.h"
#include "MotorSpeedWatch.h"
#include "StdCtrls.h"

class CPspMotorCheckDlg : public CCheckTemplatePropertyPage {
public:
    explicit CPspMotorCheckDlg(CResultSet* pResultSet);
    ~CPspMotorCheckDlg() override;

    CString GetName() override { return "Motor Check"; }
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR nIDEvent) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void RunMotorCheck();
    // Takes the next reading in 100 ms, or ends the watch.
    void NextReading();
    void OnSpeedTick();
    // The motor stopped, the verdict kept, the box of an error shown; the
    // result follows after the page's WaitTime.
    void FinishWatch(CCmdErrorPtr error);
    void OnSettled();
    // The check that starts 1 s after activation, or the one under way, is
    // called off.
    void CancelPendingCheck();

    enum { PhaseIdle, PhaseWatching, PhaseSettling };
    BOOL m_bCheckPending = FALSE;
    int m_nPhase = PhaseIdle;
    CMotorSpeedWatch m_Watch;
    BOOL m_bPassed = FALSE;

    CButton m_btnRetryAll;
};
