/*
 * Fills the device check dialog in a fixed order: first the two list columns, then one row per
 * firmware component, then the serial number. The component rows come from the scanner by index
 * and stop at the first index it does not answer, or at MaxComponents. The serial number comes
 * from a freshly read counter page. "&Set" writes the edit's text through WriteSerialNumberText
 * and then reads the page again, so the edit shows what the device kept. For example, a
 * 20-character entry comes back as its first 15 characters.
 */
#include "CheckDeviceDlg.h"
#include "CByteArray.h"
#include "CmdError.h"
#include "CmdErrorBox.h"
#include "CommonCtrls.h"
#include "CounterPageRead.h"
#include "DebugLog.h"
#include "DevicePages.h"
#include "Localization.h"
#include "ScannerParvane.h"
#include "TranslateDialog.h"

#include <cstring>

CCheckDeviceDlg::CCheckDeviceDlg() : CDialog(IDD) {}

BOOL CCheckDeviceDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    TranslateDialog(this);
    InitColumns();
    // The list below is filled from m_names and m_versions, so they must be read first.
    ReadComponents();

    CListCtrl list;
    if (list.Attach(::GetDlgItem(m_hWnd, IDC_CHECK_DEVICE_LIST))) {
        for (size_t i = 0; i < m_names.size(); ++i) {
            // The version goes in column 1 of the row just inserted, taken from the same index i
            // as the name. A failed insert adds neither.
            const int nItem = list.InsertItem((int)i, m_names[i]);
            if (nItem >= 0)
                list.SetItemText(nItem, 1, m_versions[i]);
        }
        list.Detach();
    }
    ShowSerialNumber();
    return TRUE;
}

void CCheckDeviceDlg::InitColumns()
{
    CListCtrl list;
    if (!list.Attach(::GetDlgItem(m_hWnd, IDC_CHECK_DEVICE_LIST)))
        return;
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_GRIDLINES);
    CRect rc;
    list.GetClientRect(&rc);
    const int w = rc.Width();
    list.InsertColumn(0, TranslateString("Device"), LVCFMT_LEFT, w / 2);
    // The second column takes the rest of the width, so no pixel is lost to rounding: a width of
    // 301 gives 150 and 151.
    list.InsertColumn(1, TranslateString("Version"), LVCFMT_LEFT, w - w / 2);
    list.Detach();
}

void CCheckDeviceDlg::ReadComponents()
{
    m_names.clear();
    m_versions.clear();
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    // A scanner that reports 3 components fails at index 3, so the loop ends there with 3 rows.
    for (int nIndex = 0; nIndex < MaxComponents; ++nIndex) {
        CString strName, strVersion;
        if (!pScanner->CmdReadDeviceVersion(nIndex, strName, strVersion))
            break;
        DebugLog("DeviceName = %s\n", (LPCSTR)strName);
        DebugLog("Version = %s\n", (LPCSTR)strVersion);
        m_names.push_back(strName);
        m_versions.push_back(strVersion);
    }
}

void CCheckDeviceDlg::ShowSerialNumber()
{
    CByteArray page;
    page.SetSize(CounterPage::Size);
    // The page starts zeroed, so a missing scanner, boot mode and a failed read all show the same
    // thing.
    memset(page.GetData(), 0, CounterPage::Size);
    CScannerParvane* pScanner = AfxGetScanner();
    try {
        if (pScanner && !pScanner->m_bBootMode)
            ReadCounterPage(*pScanner, page);
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
        // A read that threw part way may have filled part of the page, so it is zeroed again
        // before the serial number is taken from it.
        memset(page.GetData(), 0, CounterPage::Size);
    }
    // One byte more than the field, for the text's terminator.
    char serial[CounterPage::SerialNumberLength + 1];
    CounterPage::GetSerialNumber(page.GetData(), serial);
    SetDlgItemText(IDC_CHECK_DEVICE_SERIAL, serial);
}

void CCheckDeviceDlg::OnSetSerialNumber()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    try {
        CString text;
        GetDlgItemText(IDC_CHECK_DEVICE_SERIAL, text);
        WriteSerialNumberText(*pScanner, text);
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
        // On failure the typed text stays in the edit instead of being replaced by what the device
        // holds.
        return;
    }
    ShowSerialNumber();
}

BOOL CCheckDeviceDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_CHECK_DEVICE_SET:
            OnSetSerialNumber();
            return TRUE;
        case IDC_CHECK_DEVICE_CLOSE:
            // Close ends the dialog with IDCANCEL. Nothing is written on close.
            EndDialog(IDCANCEL);
            return TRUE;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CCheckDeviceDlg::PreTranslateMessage(MSG* pMsg)
{
    // Enter after a typed serial number neither sets it nor ends the dialog.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN &&
        pMsg->hwnd == ::GetDlgItem(m_hWnd, IDC_CHECK_DEVICE_SERIAL))
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}
