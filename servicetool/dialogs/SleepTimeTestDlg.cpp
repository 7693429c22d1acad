/*
 * Reads the scanner's sleep time into a spin control in seconds. On OK it writes the chosen
 * seconds back as milliseconds and reports the result in a message box.
 */
#include "SleepTimeTestDlg.h"
#include "AfxMessageBox.h"
#include "CmdError.h"
#include "CommonCtrls.h"
#include "ScannerParvane.h"

int SleepTimeToSeconds(DWORD dwMilliseconds)
{
    // Whole seconds, rounded down: 2999 ms shows as 2; anything above MaxSeconds, such as
    // 4294967295 ms, shows as 2147483.
    const DWORD dwSeconds = dwMilliseconds / 1000;
    return dwSeconds > (DWORD)CSleepTimeTestDlg::MaxSeconds ? CSleepTimeTestDlg::MaxSeconds : (int)dwSeconds;
}

CSleepTimeTestDlg::CSleepTimeTestDlg(CWnd* pParentWnd) : CDialog(IDD, pParentWnd) {}

BOOL CSleepTimeTestDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_dwSleepTime = 0;
    m_bSleepTimeRead = FALSE;
    CScannerParvane* pScanner = AfxGetScanner();
    // In boot mode, or when the read throws, the dialog shows 0 and m_bSleepTimeRead stays FALSE;
    // the error is dropped.
    if (pScanner && !pScanner->m_bBootMode) {
        try {
            m_dwSleepTime = pScanner->GetSleepTime();
            m_bSleepTimeRead = TRUE;
        } catch (CCmdError* e) {
            CCmdErrorPtr dropped(e);
            m_dwSleepTime = 0;
        }
    }
    CSpinButtonCtrl spin;
    if (spin.Attach(::GetDlgItem(m_hWnd, IDC_SLEEP_TIME_SPIN))) {
        // From 0: a device at 0 opens at 0 and keeps it when OK is pressed.
        spin.SetRange32(0, MaxSeconds);
        spin.SetPos32(SleepTimeToSeconds(m_dwSleepTime));
        spin.Detach();
    }
    return TRUE;
}

int CSleepTimeTestDlg::GetSeconds() const
{
    CSpinButtonCtrl spin;
    if (!spin.Attach(::GetDlgItem(m_hWnd, IDC_SLEEP_TIME_SPIN)))
        return 0;
    int nSeconds = spin.GetPos32();
    spin.Detach();
    // Clamped so that nSeconds × 1000 stays within 2147483000.
    if (nSeconds < 0)
        nSeconds = 0;
    if (nSeconds > MaxSeconds)
        nSeconds = MaxSeconds;
    return nSeconds;
}

void CSleepTimeTestDlg::OnOK()
{
    const int nSeconds = GetSeconds();
    CString text;
    // The message shows the seconds, or the device's error text when the write failed; the dialog
    // ends either way.
    text.Format("%d", nSeconds);
    CScannerParvane* pScanner = AfxGetScanner();
    // Without a value read, the 0 shown is no value to write back.
    if (pScanner && !pScanner->m_bBootMode && m_bSleepTimeRead) {
        try {
            pScanner->SetSleepTime((DWORD)nSeconds * 1000);
        } catch (CCmdError* e) {
            CCmdErrorPtr error(e);
            text = error->GetErrorMessage();
        }
    }
    AfxMessageBox(text, MB_OK);
    EndDialog(IDOK);
}
