#pragma once
// "Scaling Control": the scanner's scaling word (0x8000 = 100 %) on a
// slider from 97 % to 103 %. Nothing reaches the device in boot mode.
#include "CDialog.h"
#include "TulmoToolIIResource.h"

class CScallingControlDlg : public CDialog {
public:
    enum { IDD = IDD_SCALING_CONTROL };
    enum { SliderMin = 31784, SliderMax = 33752, Unity = 0x8000 };

    explicit CScallingControlDlg(CWnd* pParentWnd = nullptr);

    BOOL OnInitDialog() override;
    // "Set": writes the word and ends the dialog.
    void OnOK() override;
    void OnReset();

    int m_nScaling = 0;
    CString m_strPercent;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) override;

private:
    BOOL IsBootMode() const;
    void Show(BOOL bSlider);

    // A word read from the device or chosen here; the zero a failed read
    // leaves must not be written.
    bool m_bWordValid = false;
};
