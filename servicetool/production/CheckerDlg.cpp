/*
 * The checker role's top dialog. It opens with the sensor, motor, CMOS and firmware boxes checked.
 * On Start it turns the checked boxes into page bits, runs the wizard over them and closes.
 */
#include "CheckerDlg.h"
#include "CheckerWizard.h"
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
    const struct {
        int nID;
        unsigned page;
    } boxes[] = {
        {IDC_CHECKER_SENSOR, CheckerSensorPage},
        {IDC_CHECKER_MOTOR, CheckerMotorPage},
        {IDC_CHECKER_CMOS, CheckerCmosPage},
        {IDC_CHECKER_FIRMWARE, CheckerFirmwarePage},
    };
    unsigned nPages = 0;
    // No box maps to the ultrasonic page, so this dialog never asks for it. With only sensor and
    // CMOS checked, nPages is 1 | 8 = 9.
    for (const auto& b : boxes)
        if (IsDlgButtonChecked(b.nID))
            nPages |= b.page;
    RunCheckerWizard(this, MakeSheetTitle(), nPages);
    // Reached only after the modal wizard has returned.
    EndDialog(IDOK);
}
