/*
 * Lists the scanner's configuration items, reads each one once at start, and shows the selected
 * item on the byte-row or the value page. Both pages are modeless children placed over the
 * IDC_CFG_FRAME control, and only the current one is enabled and visible. Values go to a page with
 * ShowBytesMessage and come back with TakeBytesMessage. OnCancel then writes them to the device
 * and shows the item again. SelectedItem finds the item again through m_List.Find with the combo
 * box's text.
 */
#include "ScannerCfgDlg.h"
#include "AfxMessageBox.h"
#include "CmdErrorBox.h"
#include "ScannerCfgText.h"
#include "ScannerParvane.h"

#include <vector>

CScannerCfgDlg::CScannerCfgDlg(CWnd* pParentWnd) : CDialog(IDD, pParentWnd) {}

BOOL CScannerCfgDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CScannerParvane* pScanner = AfxGetScanner();
    BuildItems(m_List);
    CreatePages();
    // A read error is shown for that item and the loop goes on. Without a scanner, the names are
    // still listed.
    for (size_t i = 0; i < m_List.GetCount(); ++i) {
        CScannerCfg* pItem = m_List.GetAt(i);
        SendDlgItemMessage(IDC_CFG_ITEMS, CB_ADDSTRING, 0, (LPARAM)(const char*)pItem->m_strName);
        if (!pScanner)
            continue;
        try {
            pItem->Read(*pScanner);
        } catch (CCmdError* e) {
            ShowCmdErrorBox(e);
        }
    }
    // The first entry is shown from the values read above, without another device read.
    SendDlgItemMessage(IDC_CFG_ITEMS, CB_SETCURSEL, 0);
    ShowItem(FALSE);
    return TRUE;
}

void CScannerCfgDlg::BuildItems(CScannerCfgList& list)
{
    if (CScannerParvane* pScanner = AfxGetScanner())
        pScanner->BuildConfigItems(list);
}

void CScannerCfgDlg::CreatePages()
{
    RECT rcFrame = {};
    // Without the frame control, the pages sit at the dialog's client origin.
    if (CWnd* pFrame = GetDlgItem(IDC_CFG_FRAME)) {
        ::GetWindowRect(pFrame->m_hWnd, &rcFrame);
        ::MapWindowPoints(nullptr, m_hWnd, (POINT*)&rcFrame, 2);
    }
    // The templates follow m_Pages' order: the array page, then the value page.
    const UINT templates[PageCount] = {CScannerCfgArray::IDD, CScannerCfgValueDlg::IDD};
    for (int i = 0; i < PageCount; ++i) {
        CScannerCfgPage* pPage = m_Pages[i];
        // A page that fails to create is skipped; later code checks its m_hWnd before use.
        if (!pPage->Create(templates[i], this))
            continue;
        pPage->SetWindowPos(nullptr, rcFrame.left, rcFrame.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        pPage->EnableWindow(FALSE);
        pPage->ShowWindow(SW_HIDE);
    }
}

void CScannerCfgDlg::SelectPage(int nPage)
{
    for (int i = 0; i < PageCount; ++i) {
        if (!m_Pages[i]->m_hWnd)
            continue;
        // Hidden pages are also disabled, so they take no input.
        m_Pages[i]->EnableWindow(i == nPage);
        m_Pages[i]->ShowWindow(i == nPage ? SW_SHOW : SW_HIDE);
    }
    // The index is set even for a page without a window; callers check m_hWnd.
    m_nCurrentPage = nPage;
}

CScannerCfg* CScannerCfgDlg::SelectedItem() const
{
    const LRESULT nSel = SendDlgItemMessage(IDC_CFG_ITEMS, CB_GETCURSEL);
    if (nSel == CB_ERR)
        return nullptr;
    const LRESULT nLen = SendDlgItemMessage(IDC_CFG_ITEMS, CB_GETLBTEXTLEN, (WPARAM)nSel);
    if (nLen == CB_ERR)
        return nullptr;
    // One byte more than the text length, for the terminating null.
    std::vector<char> name((size_t)nLen + 1, '\0');
    SendDlgItemMessage(IDC_CFG_ITEMS, CB_GETLBTEXT, (WPARAM)nSel, (LPARAM)name.data());
    return m_List.Find(name.data());
}

void CScannerCfgDlg::ShowItem(BOOL bRead)
{
    CScannerCfg* pItem = SelectedItem();
    if (!pItem)
        return;
    // The read comes before the page is chosen, so the page shows the fresh value.
    if (bRead) {
        if (CScannerParvane* pScanner = AfxGetScanner())
            pItem->Read(*pScanner);
    }
    // The value type chooses the number page; every other type gets the byte row.
    SelectPage(pItem->m_nValueType == CScannerCfg::TypeValue ? PageValue : PageArray);
    CScannerCfgPage* pPage = m_Pages[m_nCurrentPage];
    if (pPage->m_hWnd)
        pPage->SendMessage(CScannerCfgPage::ShowBytesMessage, (WPARAM)pItem->m_Value.GetSize(),
                           (LPARAM)pItem->m_Value.GetData());
    SetDlgItemText(IDC_CFG_STATUS,
                   FormatCfgStatus(pItem->m_strName, pItem->m_Value.GetData(), (size_t)pItem->m_Value.GetSize()));
}

BOOL CScannerCfgDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int nID = LOWORD(wParam);
    if (nID == IDC_CFG_ITEMS) {
        // Arrow keys on the closed list change the selection without
        // accepting it; both show the item.
        if (HIWORD(wParam) == CBN_SELENDOK || HIWORD(wParam) == CBN_SELCHANGE)
            ShowItem(FALSE);
        // Every notification from the list is consumed here, not only selection changes.
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED) {
        if (nID == IDC_CFG_GET) {
            OnGet();
            return TRUE;
        }
        if (nID == IDC_CFG_CLOSE) {
            // The dialog ends with the button's ID as its result.
            EndDialog(IDC_CFG_CLOSE);
            return TRUE;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CScannerCfgDlg::OnGet()
{
    try {
        ShowItem(TRUE);
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
    }
}

void CScannerCfgDlg::OnCancel()
{
    CScannerCfg* pItem = SelectedItem();
    CScannerParvane* pScanner = AfxGetScanner();
    // A negative page index means no item has been shown yet.
    if (!pItem || !pScanner || m_nCurrentPage < 0)
        return;
    CScannerCfgPage* pPage = m_Pages[m_nCurrentPage];
    // The page writes straight into the item's value buffer, sized by the item.
    if (pPage->m_hWnd && pPage->SendMessage(CScannerCfgPage::TakeBytesMessage, (WPARAM)pItem->m_Value.GetSize(),
                                            (LPARAM)pItem->m_Value.GetData()) != 0) {
        // Cut to the item's width the value would not be what was typed:
        // nothing goes to the scanner, and the edit stays for a correction.
        AfxMessageBox(pPage->RefusalText(), MB_OK | MB_ICONWARNING);
        return;
    }
    try {
        pItem->Write(*pScanner);
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
    }
    // The item is shown again from its stored value without a re-read, even after a failed write.
    ShowItem(FALSE);
}
