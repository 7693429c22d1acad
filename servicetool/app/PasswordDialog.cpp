/*
 * Runs the password prompt of the role check: the dialog is built from its translated template,
 * OnOK copies the edit into m_strText, and DoModalGetText passes that text out only when the
 * result is IDOK.
 */
#include "PasswordDialog.h"
#include "CDialogTemplate.h"
#include "TranslateDialog.h"

CPasswordDialog::CPasswordDialog(CWnd* pParentWnd) : CDialog(IDD, pParentWnd) {}

int CPasswordDialog::DoModalGetText(CString& rText)
{
    const int result = (int)DoModal();
    if (result == IDOK)
        rText = m_strText;
    return result;
}

BOOL CPasswordDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    TranslateDialog(this);
    return TRUE;
}

void CPasswordDialog::OnOK()
{
    GetDlgItemText(IDC_PASSWORD_EDIT, m_strText);
    CDialog::OnOK();
}

int RunPasswordDialog(CString& rText, CWnd* pParentWnd)
{
    CPasswordDialog dlg(pParentWnd);
    CDialogTemplate dlgTemplate;
    // -1 is not IDOK, so CheckUserRole treats a template that cannot be loaded as the user giving
    // up.
    if (!InitTranslatedTemplate(dlg, dlgTemplate, CPasswordDialog::IDD, pParentWnd))
        return -1;
    return dlg.DoModalGetText(rText);
}
