/*
 * Final wizard page. On each activation it writes the firmware revision, followed by OK! or NG!,
 * into the big text control, and it queues the product name as status only when AllOK holds.
 * Cancel and Finish both go through MayClose, so either is refused unless every check passed or
 * Shift is held.
 */
#include "PspFinalPageDlg.h"
#include "CheckerKeyState.h"
#include "ScannerParvane.h"

CPspFinalPageDlg::CPspFinalPageDlg(CResultSet* pResultSet)
    : CCheckTemplatePropertyPage(IDD_PSP_FINAL_PAGE, pResultSet)
{
}

CPspFinalPageDlg::~CPspFinalPageDlg() = default;

BOOL CPspFinalPageDlg::OnInitDialog()
{
    BOOL r = CCheckTemplatePropertyPage::OnInitDialog();
    m_bigText.SubclassDlgItem(IDC_CHECK_BIG_TEXT, this);
    return r;
}

BOOL CPspFinalPageDlg::OnSetActive()
{
    BOOL r = CCheckTemplatePropertyPage::OnSetActive();
    CScanner* pScanner = AfxGetScanner();
    CString text = "Ver. " + pScanner->m_strFirmwareRevision + "\n";
    if (AllOK()) {
        QueueStatus(pScanner->m_strProduct);
        text += " OK!";
    } else {
        text += " NG!";
    }
    m_bigText.SetText(text);
    return r;
}

BOOL CPspFinalPageDlg::MayClose()
{
    return AllOK() || IsCheckerKeyDown(VK_SHIFT);
}

BOOL CPspFinalPageDlg::OnQueryCancel()
{
    return MayClose();
}

BOOL CPspFinalPageDlg::OnWizardFinish()
{
    return MayClose();
}
