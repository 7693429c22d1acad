#include "CheckerDlg.h"
#include "CheckerPropSheet.h"
#include "CmdError.h"
#include "PspCmosCheckDlg.h"
#include "PspFinalPageDlg.h"
#include "PspFirmwareVersionCheckDlg.h"
#include "PspMotorCheckDlg.h"
#include "PspSensorCheckDlg.h"
#include "ResultSet.h"
#include "ScannerParvane.h"
#include "TranslateDialog.h"

CCheckerDlg::CCheckerDlg(CWnd* pParent)
    : CDialog(IDD, pParent)
{
}

CCheckerDlg::~CCheckerDlg() = default;

BOOL CCheckerDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    TranslateDialog(this);
    for (int id : {IDC_CHECKER_SENSOR, IDC_CHECKER_MOTOR, IDC_CHECKER_CMOS, IDC_CHECKER_FIRMWARE})
        CheckDlgButton(id, BST_CHECKED);
    return TRUE;
}

CString CCheckerDlg::MakeSheetTitle()
{
    return AfxGetScanner()->GetFirmwarePartNumber("") + " checker";
}

void CCheckerDlg::OnOK()
{
    {
        CResultSet results;
        CPspSensorCheckDlg sensor(&results);
        CPspMotorCheckDlg motor(&results);
        CPspCmosCheckDlg cmos(&results);
        CPspFirmwareVersionCheckDlg firmware(&results);
        CPspFinalPageDlg final(&results);
        CCheckerPropSheet sheet(nullptr, this);
        sheet.m_psh.dwFlags |= PSH_WIZARD;
        sheet.SetTitle(MakeSheetTitle(), PSH_PROPTITLE);
        if (IsDlgButtonChecked(IDC_CHECKER_SENSOR))
            sheet.AddPage(&sensor);
        if (IsDlgButtonChecked(IDC_CHECKER_MOTOR))
            sheet.AddPage(&motor);
        if (IsDlgButtonChecked(IDC_CHECKER_CMOS))
            sheet.AddPage(&cmos);
        if (IsDlgButtonChecked(IDC_CHECKER_FIRMWARE))
            sheet.AddPage(&firmware);
        sheet.AddPage(&final);
        sheet.DoModal();
    }
    AfxGetScanner()->CmdClearKeyBuffer();
    EndDialog(IDOK);
}
