#pragma once
// CPropertyPage: one page of a CPropertySheet, a child dialog from a
// template resource or from a template in memory (SetTemplate). The sheet's
// notifications arrive as the virtual handlers below; each answers whether
// the sheet may go on (the library turns that into the page's
// DWLP_MSGRESULT the way the sheet reads it).
#include "CDialog.h"
#include <prsht.h>

class CPropertySheet;

class CPropertyPage : public CDialog {
public:
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
    ~CPropertyPage() override;

    // A template in memory (kept by the caller until the page window
    // exists) in place of the resource.
    void SetTemplate(const DLGTEMPLATE* pTemplate);

    // The page header handed to the sheet; PSP_HASHELP and the like may be
    // changed before the sheet is created.
    PROPSHEETPAGEA m_psp;

    CPropertySheet* GetSheet() const { return m_pSheet; }

    // The page becomes the active one: FALSE refuses it.
    virtual BOOL OnSetActive();
    // The page is left: FALSE keeps it.
    virtual BOOL OnKillActive();
    // Cancel: FALSE keeps the sheet open.
    virtual BOOL OnQueryCancel();
    // Finish of a wizard: FALSE keeps the sheet open.
    virtual BOOL OnWizardFinish();

    // Pages are not ended by Enter or Esc: the sheet owns those.
    void OnOK() override {}
    void OnCancel() override {}
    // The sheet handles the dialog keys of its pages.
    BOOL PreTranslateMessage(MSG*) override { return FALSE; }

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    friend class CPropertySheet;
    static INT_PTR CALLBACK PageDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    CPropertySheet* m_pSheet = nullptr;
};
