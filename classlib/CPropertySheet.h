#pragma once
// CPropertySheet: a property sheet (or, with PSH_WIZARD, a wizard) of
// CPropertyPage objects, run modally by DoModal in the library's own loop:
// the owner is disabled, the sheet is created modeless, and the loop ends
// when the sheet has no active page any more (Finish, Cancel, the close box)
// or EndDialog was called. The pages are created as the sheet shows them.
#include "CPropertyPage.h"
#include <vector>

class CPropertySheet : public CWnd {
public:
    explicit CPropertySheet(LPCSTR pszCaption = nullptr, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    ~CPropertySheet() override;

    PROPSHEETHEADERA m_psh;

    void AddPage(CPropertyPage* pPage);
    int GetPageCount() const { return (int)m_pages.size(); }
    CPropertyPage* GetPage(int nPage) const;
    int GetPageIndex(const CPropertyPage* pPage) const;
    int GetActiveIndex() const;
    // PSM_SETCURSEL: also the page already active, which is then activated
    // again (PSN_KILLACTIVE and PSN_SETACTIVE).
    BOOL SetActivePage(int nPage);
    BOOL SetActivePage(CPropertyPage* pPage);

    // nStyle PSH_PROPTITLE: the system's "Properties for" form.
    void SetTitle(LPCSTR lpszTitle, UINT nStyle = 0);

    // The EndDialog result: IDOK for OK or Finish (ID_WIZFINISH in a
    // wizard), IDCANCEL for Cancel, -1 when the sheet could not be created.
    virtual INT_PTR DoModal();
    void EndDialog(int nEndID);

    BOOL PreTranslateMessage(MSG* pMsg) override;

    CWnd* m_pParentWnd = nullptr;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void RunModalLoop();

    std::vector<CPropertyPage*> m_pages;
    CString m_strCaption;
    INT_PTR m_nModalResult = -1;
    bool m_bInModal = false;
    bool m_bContinueModal = false;
};

#ifndef ID_WIZBACK
#define ID_WIZBACK 0x3023
#define ID_WIZNEXT 0x3024
#define ID_WIZFINISH 0x3025
#endif
