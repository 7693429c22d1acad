#pragma once
// Motor page: spins the feed motor 1 s after activation and watches its
// measured speed, on the user-interface thread.
#include "CheckTemplatePropertyPage.h"
#include "StdCtrls.h"
#include <functional>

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

    // Ten readings in a row with min <= speed < max pass; at most 29 are
    // taken. TRUE when passed.
    static BOOL WatchSpeed(WORD wMin, WORD wMax, const std::function<WORD()>& readSpeed,
                           const std::function<void()>& wait);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void RunMotorCheck();
    // The check that starts 1 s after activation is called off.
    void CancelPendingCheck();

    BOOL m_bCheckPending = FALSE;

    CButton m_btnRetryAll;
};
