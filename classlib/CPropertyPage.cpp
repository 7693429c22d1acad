/*
 * Builds the page header that the sheet creates each page from, and routes the sheet's
 * notifications to the page's virtual answers. The sheet puts PageDlgProc and the page pointer
 * into its copy of m_psp. On WM_INITDIALOG, PageDlgProc attaches the object to the window and
 * hooks its window procedure. After that, messages reach the object and PageDlgProc only returns
 * FALSE.
 */
#include "CPropertyPage.h"
#include "CPropertySheet.h"
#include "AfxCore.h"

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption)
    : CDialog(nIDTemplate)
{
    ZeroMemory(&m_psp, sizeof m_psp);
    m_psp.dwSize = sizeof m_psp;
    m_psp.hInstance = AfxGetResourceHandle();
    // Template and title are resource IDs, looked up in the module that was the resource handle at
    // construction.
    m_psp.pszTemplate = MAKEINTRESOURCEA(nIDTemplate);
    if (nIDCaption) {
        m_psp.dwFlags |= PSP_USETITLE;
        m_psp.pszTitle = MAKEINTRESOURCEA(nIDCaption);
    }
}

CPropertyPage::~CPropertyPage() = default;

void CPropertyPage::SetTemplate(const DLGTEMPLATE* pTemplate)
{
    if (!pTemplate)
        return;
    m_psp.dwFlags |= PSP_DLGINDIRECT;
    // pResource shares storage with pszTemplate, so the resource ID is no longer used.
    m_psp.pResource = pTemplate;
}

INT_PTR CALLBACK CPropertyPage::PageDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (FromHandlePermanent(hWnd))
        return FALSE; // the object has seen the message already
    if (message != WM_INITDIALOG || !lParam)
        return FALSE;
    // lParam of WM_INITDIALOG is the page header the sheet was given, whose own lParam the sheet
    // set to the page object.
    CPropertyPage* pPage = (CPropertyPage*)((const PROPSHEETPAGEA*)lParam)->lParam;
    if (!pPage || !pPage->Attach(hWnd))
        return FALSE;
    pPage->HookWindowProc(hWnd);
    return (INT_PTR)AfxCallWndProc(pPage, hWnd, message, wParam, lParam);
}

BOOL CPropertyPage::OnSetActive()
{
    return TRUE;
}

BOOL CPropertyPage::OnKillActive()
{
    return TRUE;
}

BOOL CPropertyPage::OnQueryCancel()
{
    return TRUE;
}

BOOL CPropertyPage::OnWizardFinish()
{
    return TRUE;
}

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const NMHDR* pHdr = (const NMHDR*)lParam;
    if (!pHdr)
        return CDialog::OnNotify(wParam, lParam, pResult);
    LRESULT r;
    switch (pHdr->code) {
    case PSN_SETACTIVE:
        // PSN_SETACTIVE takes 0 to accept the page and -1 to refuse it; the other three take TRUE
        // to stop the sheet.
        r = OnSetActive() ? 0 : -1;
        break;
    case PSN_KILLACTIVE:
        r = OnKillActive() ? FALSE : TRUE;
        break;
    case PSN_QUERYCANCEL:
        r = OnQueryCancel() ? FALSE : TRUE;
        break;
    case PSN_WIZFINISH:
        r = OnWizardFinish() ? FALSE : TRUE;
        break;
    default:
        return CDialog::OnNotify(wParam, lParam, pResult);
    }
    // The sheet reads the answer from the call's result or from the
    // dialog's message result, depending on the message.
    ::SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, r);
    *pResult = r;
    return TRUE;
}

BOOL CPropertyPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Goes straight to CWnd::OnCommand, past whatever CDialog does with commands.
    return CWnd::OnCommand(wParam, lParam);
}
