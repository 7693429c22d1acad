/*
 * Base of both value pages. It passes the two private messages on to ShowBytes and TakeBytes, and
 * turns base radio clicks and edit changes into OnBaseChanged and OnEditChanged. Hexadecimal is
 * selected when a page opens.
 */
#include "ScannerCfgPage.h"
#include "TulmoToolIIResource.h"

BOOL CScannerCfgPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    CheckRadioButton(IDC_CFGPAGE_HEX, IDC_CFGPAGE_DEC, IDC_CFGPAGE_HEX);
    // FALSE leaves the focus where it is, so creating a page does not take it from the editor.
    return FALSE;
}

BOOL CScannerCfgPage::IsHex() const
{
    return IsDlgButtonChecked(IDC_CFGPAGE_HEX) == BST_CHECKED;
}

BOOL CScannerCfgPage::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == ShowBytesMessage || message == TakeBytesMessage) {
        BYTE* pBytes = (BYTE*)lParam;
        // A null byte pointer is treated as zero size, so the pages never copy through it.
        const size_t nSize = pBytes ? (size_t)wParam : 0;
        *pResult = 0;
        if (message == ShowBytesMessage) {
            ShowBytes(pBytes, nSize);
        } else {
            // The old reason is cleared before each take; the answer is 1 when the page refuses.
            m_strRefusal.Empty();
            *pResult = TakeBytes(pBytes, nSize) ? 0 : 1;
        }
        return TRUE;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, pResult);
}

BOOL CScannerCfgPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int nID = LOWORD(wParam);
    if ((nID == IDC_CFGPAGE_HEX || nID == IDC_CFGPAGE_DEC) && HIWORD(wParam) == BN_CLICKED) {
        OnBaseChanged();
        return TRUE;
    }
    if (HIWORD(wParam) == EN_CHANGE) {
        // EN_CHANGE from any control reaches the page, which filters the IDs itself.
        OnEditChanged(nID);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}
