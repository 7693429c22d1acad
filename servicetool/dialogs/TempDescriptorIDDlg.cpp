/*
 * Builds the temporary descriptor id dialog, translates its texts when it opens, and exchanges the
 * edit's text with m_strDescriptorId, where DDV_MaxChars keeps OK from accepting a longer id.
 */
#include "TempDescriptorIDDlg.h"
#include "DataExchange.h"
#include "TranslateDialog.h"

CTempDescriptorIDDlg::CTempDescriptorIDDlg(CWnd* pParentWnd) : CDialog(IDD, pParentWnd) {}

BOOL CTempDescriptorIDDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    TranslateDialog(this);
    return TRUE;
}

void CTempDescriptorIDDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_TEMP_DESCRIPTOR_ID_EDIT, m_strDescriptorId);
    DDV_MaxChars(pDX, m_strDescriptorId, MaxIdLength);
}
