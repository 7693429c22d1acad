/*
 * Runs a set of CPropertyPage objects as a modal property sheet or wizard. DoModal copies m_psh
 * and each page header, adding PageDlgProc and the page pointer, and creates the sheet modeless.
 * It then disables the owner, and RunModalLoop pumps messages until the sheet has no current page
 * or EndDialog clears m_bContinueModal. OnCommand records which button was pressed so that DoModal
 * can return it. Before the window exists, page selection and title only change the header.
 */
#include "CPropertySheet.h"
#include "AfxCore.h"
#include <commctrl.h>

CPropertySheet::CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_pParentWnd(pParentWnd)
{
    ZeroMemory(&m_psh, sizeof m_psh);
    m_psh.dwSize = sizeof m_psh;
    m_psh.hInstance = AfxGetResourceHandle();
    m_psh.nStartPage = iSelectPage;
    if (pszCaption)
        m_strCaption = pszCaption;
}

CPropertySheet::~CPropertySheet()
{
    // Only a window still attached to this very object is destroyed.
    if (m_hWnd && ::IsWindow(m_hWnd) && FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
}

void CPropertySheet::AddPage(CPropertyPage* pPage)
{
    if (!pPage)
        return;
    // Each page learns its sheet here, before any of its windows exist.
    pPage->m_pSheet = this;
    m_pages.push_back(pPage);
    if (m_hWnd) {
        // On a live sheet the page is added at once, from a copy so that m_psp keeps no procedure
        // or pointer of the sheet's.
        PROPSHEETPAGEA psp = pPage->m_psp;
        psp.pfnDlgProc = CPropertyPage::PageDlgProc;
        psp.lParam = (LPARAM)pPage;
        HPROPSHEETPAGE h = ::CreatePropertySheetPageA(&psp);
        if (h)
            ::SendMessageA(m_hWnd, PSM_ADDPAGE, 0, (LPARAM)h);
    }
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const
{
    return nPage >= 0 && nPage < (int)m_pages.size() ? m_pages[(size_t)nPage] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* pPage) const
{
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i] == pPage)
            return (int)i;
    }
    return -1;
}

int CPropertySheet::GetActiveIndex() const
{
    // Before DoModal the index is the stored start page, which need not be in range.
    if (!m_hWnd)
        return (int)m_psh.nStartPage;
    HWND hPage = (HWND)::SendMessageA(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0);
    for (size_t i = 0; i < m_pages.size(); ++i) {
        // Returns -1 when no page is current or the current one is not in m_pages.
        if (hPage && m_pages[i]->m_hWnd == hPage)
            return (int)i;
    }
    return -1;
}

BOOL CPropertySheet::SetActivePage(int nPage)
{
    if (!m_hWnd) {
        // DoModal later turns an out-of-range start page into 0.
        m_psh.nStartPage = (UINT)nPage;
        return TRUE;
    }
    return (BOOL)::SendMessageA(m_hWnd, PSM_SETCURSEL, (WPARAM)nPage, 0);
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage)
{
    int n = GetPageIndex(pPage);
    return n >= 0 && SetActivePage(n);
}

void CPropertySheet::SetTitle(LPCSTR lpszTitle, UINT nStyle)
{
    m_strCaption = lpszTitle ? lpszTitle : "";
    // Only the PSH_PROPTITLE bit of nStyle is kept; the other header flags are untouched.
    m_psh.dwFlags = (m_psh.dwFlags & ~(DWORD)PSH_PROPTITLE) | (nStyle & PSH_PROPTITLE);
    if (m_hWnd)
        ::SendMessageA(m_hWnd, PSM_SETTITLEA, nStyle, (LPARAM)(LPCSTR)m_strCaption);
}

INT_PTR CPropertySheet::DoModal()
{
    // Returns -1 when a loop is already running, the window exists, or there are no pages.
    if (m_bInModal || m_hWnd || m_pages.empty())
        return -1;
    std::vector<PROPSHEETPAGEA> pages;
    pages.reserve(m_pages.size());
    for (CPropertyPage* pPage : m_pages) {
        PROPSHEETPAGEA psp = pPage->m_psp;
        psp.pfnDlgProc = CPropertyPage::PageDlgProc;
        psp.lParam = (LPARAM)pPage;
        // A wizard shows the title of its page as its caption: a page
        // without a title of its own shows the sheet's.
        if ((m_psh.dwFlags & PSH_WIZARD) && !(psp.dwFlags & PSP_USETITLE) && !m_strCaption.IsEmpty()) {
            psp.dwFlags |= PSP_USETITLE;
            // The title points into m_strCaption rather than holding a copy.
            psp.pszTitle = m_strCaption;
        }
        pages.push_back(psp);
    }
    HWND hWndOwner = AfxGetModalOwner(m_pParentWnd);
    PROPSHEETHEADERA psh = m_psh;
    // PSH_MODELESS makes PropertySheetA return the sheet window at once, so this object runs the
    // loop itself.
    psh.dwFlags |= PSH_PROPSHEETPAGE | PSH_MODELESS;
    // A wizard's caption is its pages' title (above); the "Properties for"
    // form is for tabbed sheets.
    if (psh.dwFlags & PSH_WIZARD)
        psh.dwFlags &= ~(DWORD)PSH_PROPTITLE;
    psh.hwndParent = hWndOwner;
    psh.pszCaption = m_strCaption;
    psh.nPages = (UINT)pages.size();
    psh.ppsp = pages.data();
    if (psh.nStartPage >= psh.nPages)
        psh.nStartPage = 0;

    // The owner is re-enabled afterwards only if it was enabled to begin with.
    bool bEnableOwner = hWndOwner && ::IsWindowEnabled(hWndOwner);
    // Preset so that closing the sheet without a recorded button answers IDCANCEL.
    m_nModalResult = IDCANCEL;
    m_bInModal = true;
    m_bContinueModal = true;
    HWND hSheet = (HWND)::PropertySheetA(&psh);
    // PropertySheetA gives null or -1 on failure; a window that cannot be subclassed is destroyed,
    // and DoModal answers -1.
    if (!hSheet || hSheet == (HWND)(INT_PTR)-1 || !SubclassWindow(hSheet)) {
        if (hSheet && hSheet != (HWND)(INT_PTR)-1)
            ::DestroyWindow(hSheet);
        m_bInModal = false;
        return -1;
    }
    // Opens centred, as a dialog whose template asks for it.
    CenterWindow();
    if (bEnableOwner)
        ::EnableWindow(hWndOwner, FALSE);
    RunModalLoop();
    m_bInModal = false;
    m_bContinueModal = false;
    if (bEnableOwner)
        ::EnableWindow(hWndOwner, TRUE);
    if (m_hWnd) {
        // Activation is handed back to the owner before the sheet goes, rather than left to
        // whichever window the system picks.
        if (hWndOwner && ::GetActiveWindow() == m_hWnd)
            ::SetActiveWindow(hWndOwner);
        DestroyWindow();
    }
    return m_nModalResult;
}

// The condition is checked again as messages arrive; a failed pump makes the result -1, whatever
// button was recorded.
void CPropertySheet::RunModalLoop()
{
    // The sheet has no active page any more once Finish or Cancel went through.
    if (!AfxRunModalPump(m_hWnd, [this] {
            return m_bContinueModal && m_hWnd && ::IsWindow(m_hWnd) &&
                   ::SendMessageA(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0) != 0;
        }))
        m_nModalResult = -1;
}

void CPropertySheet::EndDialog(int nEndID)
{
    m_nModalResult = nEndID;
    if (m_bInModal) {
        m_bContinueModal = false;
        // Posting WM_NULL wakes a loop waiting for messages, so it sees the cleared flag; outside
        // a modal loop only the result is stored.
        if (m_hWnd)
            ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
    }
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg)
{
    if (!m_hWnd)
        return FALSE;
    // Only keyboard and mouse messages aimed at the sheet or a window inside it go to
    // PSM_ISDIALOGMESSAGE, the sheet's dialog keyboard handling.
    bool bInput = (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) ||
                  (pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST);
    if (!bInput || (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)))
        return FALSE;
    return (BOOL)::SendMessageA(m_hWnd, PSM_ISDIALOGMESSAGE, 0, (LPARAM)pMsg);
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Which button ends the sheet, should the sheet let it; the sheet's own
    // handling follows.
    if (HIWORD(wParam) == BN_CLICKED || lParam == 0) {
        switch (LOWORD(wParam)) {
        case IDOK:
            m_nModalResult = IDOK;
            break;
        case ID_WIZFINISH:
            m_nModalResult = ID_WIZFINISH;
            break;
        case IDCANCEL:
            m_nModalResult = IDCANCEL;
            break;
        }
    }
    return CWnd::OnCommand(wParam, lParam);
}
