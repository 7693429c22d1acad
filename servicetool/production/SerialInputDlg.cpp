/*
 * A modal box built from a translated template; its edit takes the focus on start and on each
 * show, and its text is saved as the window is destroyed.
 */
#include "SerialInputDlg.h"
#include "CDialogTemplate.h"
#include "TranslateDialog.h"

CSerialInputDlg::CSerialInputDlg(CWnd* pParentWnd) : CDialog(IDD, pParentWnd) {}

INT_PTR CSerialInputDlg::DoModal()
{
    CDialogTemplate dlgTemplate;
    // Returns -1, showing nothing, when the template could not be prepared.
    if (!InitTranslatedTemplate(*this, dlgTemplate, IDD, m_pParentWnd))
        return -1;
    return CDialog::DoModal();
}

BOOL CSerialInputDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    TranslateDialog(this);
    FocusEdit();
    // FALSE tells the dialog manager that the focus was set here and must not be moved.
    return FALSE;
}

void CSerialInputDlg::FocusEdit()
{
    if (CWnd* pEdit = GetDlgItem(IDC_SERIAL_INPUT_EDIT))
        GotoDlgCtrl(pEdit);
}

void CSerialInputDlg::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CDialog::OnShowWindow(bShow, nStatus);
    if (bShow)
        FocusEdit();
}

void CSerialInputDlg::OnDestroy()
{
    // Read before the base destroys the edit, so every way of closing leaves the text in
    // m_strSerialNumber.
    GetDlgItemText(IDC_SERIAL_INPUT_EDIT, m_strSerialNumber);
    CDialog::OnDestroy();
}
