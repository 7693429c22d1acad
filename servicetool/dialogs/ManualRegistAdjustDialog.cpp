/*
 * Shows a pair of registration values read from the scanner, lets the spin buttons step them, and
 * sends them back on Set. The values are kept in micrometres in m_nTop and m_nBottom. The helpers
 * convert device units to micrometres on reading, micrometres to millimetre text for display, and
 * micrometres to device units for sending. The spin controls only report a direction: their
 * notification is consumed, so their own position never moves.
 */
#include "ManualRegistAdjustDialog.h"
#include "CmdErrorBox.h"
#include "CommonCtrls.h"
#include "RegistText.h"
#include "ScannerParvane.h"

#include <commctrl.h>

CManualRegistAdjustDialog::CManualRegistAdjustDialog(CWnd* pParentWnd) : CDialog(IDD, pParentWnd) {}

BOOL CManualRegistAdjustDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int nID : {IDC_MREG_TOP_SPIN, IDC_MREG_BOTTOM_SPIN})
        SendDlgItemMessage(nID, UDM_SETRANGE32, (WPARAM)-0xFFFF, (LPARAM)0xFFFF);
    // Zeros first, so a missing scanner or a failed read shows 0.00-style values rather than stale
    // ones.
    m_nTop = m_nBottom = 0;
    if (CScannerParvane* pScanner = AfxGetScanner()) {
        try {
            int nFirst = 0, nSecond = 0;
            pScanner->CmdGetResistData(nFirst, nSecond);
            // The device's second value is the top one and its first the bottom one; OnSet sends
            // them back in that same order.
            m_nTop = RegistUnitsToMicrometres((short)nSecond);
            m_nBottom = RegistUnitsToMicrometres((short)nFirst);
        } catch (CCmdError* e) {
            ShowCmdErrorBox(e);
        }
    }
    ShowValues();
    for (int nID : {IDC_MREG_TOP_SPIN, IDC_MREG_BOTTOM_SPIN})
        SendDlgItemMessage(nID, UDM_SETPOS32, 0, 0);
    return TRUE;
}

void CManualRegistAdjustDialog::ShowValues()
{
    SetDlgItemText(IDC_MREG_TOP, FormatRegistMillimetres(m_nTop));
    SetDlgItemText(IDC_MREG_BOTTOM, FormatRegistMillimetres(m_nBottom));
}

BOOL CManualRegistAdjustDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const NMHDR* pHdr = (const NMHDR*)lParam;
    if (pHdr && pHdr->code == UDN_DELTAPOS &&
        (pHdr->idFrom == IDC_MREG_TOP_SPIN || pHdr->idFrom == IDC_MREG_BOTTOM_SPIN)) {
        const NMUPDOWN* pUpDown = (const NMUPDOWN*)lParam;
        int& nValue = pHdr->idFrom == IDC_MREG_TOP_SPIN ? m_nTop : m_nBottom;
        // Only the sign of iDelta matters: each notification moves the value by one step, up or
        // down.
        if (pUpDown->iDelta != 0)
            nValue = StepRegistMicrometres(nValue, pUpDown->iDelta > 0);
        ShowValues();
        // The value lives here; the spin's own position stays where it is.
        *pResult = 1;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

BOOL CManualRegistAdjustDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_MREG_SET && HIWORD(wParam) == BN_CLICKED) {
        OnSet();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CManualRegistAdjustDialog::OnSet()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    try {
        // Bottom goes first and top second, mirroring the order of CmdGetResistData; a device
        // error shows a box and the values stay as shown.
        pScanner->CmdSetResistData(RegistUnitsToSend(m_nBottom), RegistUnitsToSend(m_nTop));
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
    }
}
