#pragma once
// CDialog: a dialog box from a template resource or from a template in
// memory (see CDialogTemplate), run modally by DoModal or created modeless.
//
// DoModal runs the library's own modal loop: the owner is disabled, the
// dialog is created modeless from its template, and every message is first
// offered to PreTranslateMessage of the objects from the message's window up
// to the dialog (the dialog's own handles the dialog keys with
// IsDialogMessage; a derived dialog puts its accelerators or key filters in
// front). EndDialog ends the loop with its result; the owner is enabled
// again before the dialog window is destroyed.
#include "CWnd.h"
#include <functional>

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    explicit CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    // A modeless dialog still open is destroyed.
    ~CDialog() override;

    // An in-memory template replaces the one named at construction. The
    // memory must stay valid until the dialog window is created. A null
    // parent keeps the parent given at construction.
    BOOL InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr);
    BOOL InitModalIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd = nullptr);

    // The EndDialog result; -1 when the dialog could not be created.
    virtual INT_PTR DoModal();

    // Modeless creation; TRUE when the window exists.
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    BOOL CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr);
    BOOL CreateIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd = nullptr);

    void EndDialog(int nResult);
    // The dialog runs in DoModal's loop now.
    BOOL IsModalRunning() const { return m_bInModal; }

    // Runs the data exchange towards the controls; TRUE gives the first
    // tab stop the focus.
    virtual BOOL OnInitDialog();
    // IDOK: validates and stores the data, then ends with IDOK.
    virtual void OnOK();
    // IDCANCEL (Esc, the close box, a Cancel button): ends with IDCANCEL.
    virtual void OnCancel();

    void GotoDlgCtrl(CWnd* pWndCtrl);

    BOOL PreTranslateMessage(MSG* pMsg) override;

    UINT m_nIDHelp = 0;
    LPCSTR m_lpszTemplateName = nullptr;
    HGLOBAL m_hDialogTemplate = nullptr;
    LPCDLGTEMPLATE m_lpDialogTemplate = nullptr;
    CWnd* m_pParentWnd = nullptr;

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void SetTemplateName(LPCSTR lpszTemplateName);
    BOOL CreateFromTemplate(HWND hWndParent);
    void RunModalLoop();

    CString m_strTemplateName; // a template named by text, kept alive here
    INT_PTR m_nModalResult = -1;
    bool m_bInModal = false;
    bool m_bContinueModal = false;
};

// The library's modal loop: shows hWnd and pumps this thread's messages,
// each first offered to PreTranslateMessage of the objects from its window
// up to hWnd, while keepGoing answers true. False when WM_QUIT ended it
// (posted again for the outer loop).
bool AfxRunModalPump(HWND hWnd, const std::function<bool()>& keepGoing);

// The window that a new modal dialog or message box of this thread is owned
// by: the top-level window of pParent, else the dialog that runs modally on
// this thread, else the thread's active window.
HWND AfxGetModalOwner(CWnd* pParent);
