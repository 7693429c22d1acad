/*
 * Shows and sets the scanner's registration pair. ReadPair fills both edits from the device, or 0
 * for each after an error box. OnSet sends the parsed edits, then reads the pair back so the edits
 * show what the device keeps.
 */
#include "RegistDataDlg.h"
#include "CmdErrorBox.h"
#include "ScannerParvane.h"
#include "WinApp.h"

#include <cstdlib>

CRegistDataDlg::CRegistDataDlg(CWnd* pParentWnd) : CDialog(IDD, pParentWnd) {}

BOOL CRegistDataDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (const char* pszAppName = AfxGetAppName())
        SetWindowText(pszAppName);
    ReadPair();
    return TRUE;
}

void CRegistDataDlg::ReadPair()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    int nFirst = 0, nSecond = 0;
    try {
        pScanner->CmdGetResistData(nFirst, nSecond);
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
        nFirst = nSecond = 0;
    }
    // Each value is cut to 16 bits and sign-extended before display: a device value of 65535 shows
    // as -1.
    SetDlgItemInt(IDC_RDATA_BOTTOM, (UINT)(int)(short)nFirst, TRUE);
    SetDlgItemInt(IDC_RDATA_TOP, (UINT)(int)(short)nSecond, TRUE);
}

BOOL CRegistDataDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_RDATA_SET && HIWORD(wParam) == BN_CLICKED) {
        OnSet();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CRegistDataDlg::OnSet()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    CString strBottom, strTop;
    GetDlgItemText(IDC_RDATA_BOTTOM, strBottom);
    GetDlgItemText(IDC_RDATA_TOP, strTop);
    try {
        // atoi gives 0 for text that holds no number, so an empty edit sends 0.
        pScanner->CmdSetResistData(atoi(strBottom), atoi(strTop));
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
    }
    ReadPair();
}
