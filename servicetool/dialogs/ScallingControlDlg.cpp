/*
 * Reads the scaling word when the dialog opens and lets the slider change it locally. The word is
 * written on "Set", or at once on reset. After a failed read m_bWordValid stays false, so "Set"
 * writes nothing. In boot mode, or without a scanner, no device call is made.
 */
#include "ScallingControlDlg.h"
#include "CmdError.h"
#include "RegistText.h"
#include "StdCtrls.h"
#include "ScannerParvane.h"
#include "TranslateDialog.h"

#include <commctrl.h>

CScallingControlDlg::CScallingControlDlg(CWnd* pParentWnd) : CDialog(IDD, pParentWnd) {}

BOOL CScallingControlDlg::IsBootMode() const
{
    CScannerParvane* pScanner = AfxGetScanner();
    // A missing scanner counts as boot mode, so code past this test may use AfxGetScanner()
    // unchecked.
    return !pScanner || pScanner->m_bBootMode;
}

BOOL CScallingControlDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    TranslateDialog(this);
    // TBM_SETRANGE would take the bounds as signed 16-bit halves.
    SendDlgItemMessage(IDC_SCALING_SLIDER, TBM_SETRANGEMIN, FALSE, SliderMin);
    // Only this call redraws the slider, once both bounds are set.
    SendDlgItemMessage(IDC_SCALING_SLIDER, TBM_SETRANGEMAX, TRUE, SliderMax);
    m_nScaling = 0;
    m_bWordValid = false;
    if (!IsBootMode()) {
        try {
            m_nScaling = AfxGetScanner()->GetScalingControl();
            m_bWordValid = true;
        } catch (CCmdError* e) {
            CCmdErrorPtr error(e);
        }
    }
    Show(TRUE);
    return TRUE;
}

void CScallingControlDlg::Show(BOOL bSlider)
{
    // Example: 0x8000 shows "100.0 percent", SliderMin 31784 shows "97.0 percent" and SliderMax
    // 33752 shows "103.0 percent".
    m_strPercent = FormatScalingPercent(m_nScaling);
    // While dragging, the slider already stands at the value, so it is not set back.
    if (bSlider)
        SendDlgItemMessage(IDC_SCALING_SLIDER, TBM_SETPOS, TRUE, (LPARAM)m_nScaling);
    SetDlgItemText(IDC_SCALING_TEXT, m_strPercent);
}

void CScallingControlDlg::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    if (!pScrollBar || pScrollBar->GetSafeHwnd() != ::GetDlgItem(m_hWnd, IDC_SCALING_SLIDER)) {
        CDialog::OnHScroll(nSBCode, nPos, pScrollBar);
        return;
    }
    // The position is read from the slider for every scroll code, since nPos carries it only for
    // thumb codes.
    m_nScaling = (int)SendDlgItemMessage(IDC_SCALING_SLIDER, TBM_GETPOS);
    m_bWordValid = true;
    Show(FALSE);
}

BOOL CScallingControlDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_SCALING_RESET && HIWORD(wParam) == BN_CLICKED) {
        OnReset();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CScallingControlDlg::OnReset()
{
    if (IsBootMode())
        return;
    // Unlike a slider move, a reset reaches the device at once.
    m_nScaling = Unity;
    m_bWordValid = true;
    Show(TRUE);
    try {
        AfxGetScanner()->SetScalingControl((WORD)Unity);
    } catch (CCmdError* e) {
        CCmdErrorPtr error(e);
    }
}

void CScallingControlDlg::OnOK()
{
    if (!IsBootMode() && m_bWordValid) {
        try {
            // Only the low 16 bits are sent. The dialog ends even when the write failed.
            AfxGetScanner()->SetScalingControl((WORD)(m_nScaling & 0xFFFF));
        } catch (CCmdError* e) {
            CCmdErrorPtr error(e);
        }
    }
    EndDialog(IDOK);
}
