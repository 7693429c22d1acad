/*
 * Reads the feed sensor level into an edit. On the cancel command it writes the edit's value back,
 * then shows what the scanner reports afterwards.
 */
#include "FeedSensorAdjustmentDlg.h"
#include "CmdError.h"
#include "ScannerParvane.h"

int FeedSensorValueToWrite(int nValue)
{
    // Only the top is capped: 300 becomes 255, while a negative number passes unchanged.
    return nValue > 255 ? 255 : nValue;
}

CFeedSensorAdjustmentDlg::CFeedSensorAdjustmentDlg(CWnd* pParentWnd) : CDialog(IDD, pParentWnd) {}

BOOL CFeedSensorAdjustmentDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ShowValue();
    return TRUE;
}

void CFeedSensorAdjustmentDlg::ShowValue()
{
    int nValue = 0;
    if (CScannerParvane* pScanner = AfxGetScanner()) {
        try {
            nValue = pScanner->CmdGetFeedSensorLevel();
        } catch (CCmdError* e) {
            CCmdErrorPtr dropped(e);
            // A failed read shows 0, which looks the same as a real level of 0.
            nValue = 0;
        }
    }
    SetDlgItemInt(IDC_FEED_SENSOR_VALUE, (UINT)nValue, TRUE);
}

void CFeedSensorAdjustmentDlg::OnCancel()
{
    // Text that is not a number reads as 0 and is written as such.
    const int nValue = FeedSensorValueToWrite((int)GetDlgItemInt(IDC_FEED_SENSOR_VALUE, nullptr, TRUE));
    if (CScannerParvane* pScanner = AfxGetScanner()) {
        try {
            pScanner->CmdSetFeedSensorLevel(nValue);
        } catch (CCmdError* e) {
            CCmdErrorPtr dropped(e);
        }
    }
    // Reading back shows what the scanner holds rather than what was typed; a failed write becomes
    // visible only here.
    ShowValue();
}

void CFeedSensorAdjustmentDlg::OnOK()
{
    EndDialog(IDOK);
}
