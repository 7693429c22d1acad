#pragma once
// "Manual Registration Adjustment": the registration pair in millimetres,
// changed in steps of 0.1 mm with the spin buttons and sent with "&Set".
#include "CDialog.h"
#include "TulmoToolIIResource.h"

class CManualRegistAdjustDialog : public CDialog {
public:
    enum { IDD = IDD_MANUAL_REGIST };

    explicit CManualRegistAdjustDialog(CWnd* pParentWnd = nullptr);

    BOOL OnInitDialog() override;
    void OnSet();

    int m_nTop = 0;     // micrometres
    int m_nBottom = 0;  // micrometres

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    void ShowValues();
};
