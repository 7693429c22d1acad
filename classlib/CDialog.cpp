/*
 * Creates dialogs from a named resource, a template pointer or a global block, and runs modal ones
 * in the library's own message loop. Each DoModal pushes its dialog on a per-thread stack that
 * AfxGetModalOwner reads, so boxes and nested dialogs are owned by the innermost modal dialog.
 * EndDialog only clears a flag that the loop's keep-going test reads. DoModal destroys the window
 * after enabling the owner again.
 */
#include "CDialog.h"
#include "AfxCore.h"
#include "ThreadLocal.h"
#include "WinApp.h"
#include <commctrl.h>
#include <vector>

namespace {
// Dialogs running in DoModal on this thread, innermost last.
CThreadLocal<std::vector<CDialog*>> t_modalStack;

// The function-local static runs the lambda only once per process; a failure is ignored.
void InitCommonControlsOnce()
{
    static const bool done = [] {
        INITCOMMONCONTROLSEX icc{};
        icc.dwSize = sizeof icc;
        icc.dwICC = ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES;
        return ::InitCommonControlsEx(&icc) != FALSE;
    }();
    (void)done;
}

HWND TopLevelOf(HWND hWnd)
{
    // Climbs parents while WS_CHILD is set, so a control yields its top-level window; null gives
    // null.
    while (hWnd && (::GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_CHILD))
        hWnd = ::GetParent(hWnd);
    return hWnd;
}

// The template memory of a dialog for the time of its creation.
class TemplateLock {
public:
    // A name wins over a global block and a block over a pointer; only the block is locked and
    // then unlocked, and resource memory needs no release.
    TemplateLock(LPCDLGTEMPLATE lp, HGLOBAL hGlobal, LPCSTR lpszName)
    {
        if (lpszName) {
            HINSTANCE hInst = AfxGetResourceHandle();
            HRSRC hRes = ::FindResourceA(hInst, lpszName, (LPCSTR)RT_DIALOG);
            HGLOBAL hRsrc = hRes ? ::LoadResource(hInst, hRes) : nullptr;
            m_lp = hRsrc ? (LPCDLGTEMPLATE)::LockResource(hRsrc) : nullptr;
        } else if (hGlobal) {
            m_hLocked = hGlobal;
            m_lp = (LPCDLGTEMPLATE)::GlobalLock(hGlobal);
        } else {
            m_lp = lp;
        }
    }
    ~TemplateLock()
    {
        if (m_hLocked)
            ::GlobalUnlock(m_hLocked);
    }
    TemplateLock(const TemplateLock&) = delete;
    TemplateLock& operator=(const TemplateLock&) = delete;
    LPCDLGTEMPLATE Get() const { return m_lp; }

private:
    LPCDLGTEMPLATE m_lp = nullptr;
    HGLOBAL m_hLocked = nullptr;
};

// The push and pop bracket the modal run even when it throws, so the stack stays paired.
class ModalScope {
public:
    explicit ModalScope(CDialog* pDlg) { t_modalStack->push_back(pDlg); }
    ~ModalScope() { t_modalStack->pop_back(); }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

} // namespace

HWND AfxGetModalOwner(CWnd* pParent)
{
    if (pParent && pParent->m_hWnd)
        return TopLevelOf(pParent->m_hWnd);
    // Innermost first; a dialog whose window does not exist yet is skipped.
    for (auto it = t_modalStack->rbegin(); it != t_modalStack->rend(); ++it) {
        if ((*it)->m_hWnd)
            return (*it)->m_hWnd;
    }
    return ::GetActiveWindow();
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_pParentWnd(pParentWnd)
{
    m_nIDHelp = nIDTemplate;
    SetTemplateName(MAKEINTRESOURCEA(nIDTemplate));
}

CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd)
    : m_pParentWnd(pParentWnd)
{
    SetTemplateName(lpszTemplateName);
}

CDialog::~CDialog()
{
    // Destroys the window only if it still exists and maps back to this object.
    if (m_hWnd && ::IsWindow(m_hWnd) && FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
}

void CDialog::SetTemplateName(LPCSTR lpszTemplateName)
{
    // A text name is copied into m_strTemplateName, so the caller's string need not live on; an
    // integer id is kept as the pointer value itself.
    if (lpszTemplateName && !IS_INTRESOURCE(lpszTemplateName)) {
        m_strTemplateName = lpszTemplateName;
        m_lpszTemplateName = m_strTemplateName;
    } else {
        m_lpszTemplateName = lpszTemplateName;
    }
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd)
{
    if (!lpDialogTemplate)
        return FALSE;
    // Only one template source stays set, so TemplateLock uses this pointer.
    m_lpDialogTemplate = lpDialogTemplate;
    m_hDialogTemplate = nullptr;
    m_lpszTemplateName = nullptr;
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    return TRUE;
}

BOOL CDialog::InitModalIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd)
{
    if (!hDialogTemplate)
        return FALSE;
    m_hDialogTemplate = hDialogTemplate;
    m_lpDialogTemplate = nullptr;
    m_lpszTemplateName = nullptr;
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    return TRUE;
}

BOOL CDialog::CreateFromTemplate(HWND hWndParent)
{
    // The lock lives until creation is over, so the template memory stays valid while the system
    // reads it.
    TemplateLock tmpl(m_lpDialogTemplate, m_hDialogTemplate, m_lpszTemplateName);
    if (!tmpl.Get())
        return FALSE;
    InitCommonControlsOnce();
    // The object is hooked to the new window only around the creation call; the unhook follows
    // whatever the result.
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogIndirectParamA(AfxGetResourceHandle(), tmpl.Get(), hWndParent,
                                             AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    if (!hWnd) {
        // Creation failed after the object was attached (a control that
        // could not be made, or the initialisation destroyed the window).
        if (m_hWnd && !::IsWindow(m_hWnd))
            m_hWnd = nullptr;
        return FALSE;
    }
    // FALSE also when the new window did not end up attached to this object.
    return m_hWnd == hWnd;
}

INT_PTR CDialog::DoModal()
{
    if (m_bInModal || m_hWnd)
        return -1;
    HWND hWndOwner = AfxGetModalOwner(m_pParentWnd);
    // Only an owner that was enabled gets disabled and later enabled again, so a nested run leaves
    // an already disabled owner alone.
    bool bEnableOwner = hWndOwner && ::IsWindowEnabled(hWndOwner);
    if (bEnableOwner)
        ::EnableWindow(hWndOwner, FALSE);

    // An EndDialog in OnInitDialog clears m_bContinueModal, so the loop is skipped and its result
    // is kept.
    m_nModalResult = -1;
    m_bInModal = true;
    m_bContinueModal = true;
    {
        // The scope ends before the owner is enabled again, so AfxGetModalOwner no longer returns
        // this dialog.
        ModalScope scope(this);
        if (CreateFromTemplate(hWndOwner)) {
            if (m_bContinueModal)
                RunModalLoop();
        } else {
            AfxNoteWindowNotShown("a dialog");
            m_nModalResult = -1;
        }
    }
    m_bInModal = false;
    m_bContinueModal = false;

    // The owner takes the activation back before the dialog goes, so that
    // the system does not activate some other window in between.
    if (bEnableOwner)
        ::EnableWindow(hWndOwner, TRUE);
    // The window may already be destroyed; that also ends the loop through its keep-going test.
    if (m_hWnd) {
        if (hWndOwner && ::GetActiveWindow() == m_hWnd)
            ::SetActiveWindow(hWndOwner);
        DestroyWindow();
    }
    return m_nModalResult;
}

bool AfxRunModalPump(HWND hWnd, const std::function<bool()>& keepGoing)
{
    if (!::IsWindowVisible(hWnd))
        ::ShowWindow(hWnd, SW_SHOWNORMAL);
    MSG msg;
    // keepGoing is tested only between messages, so EndDialog posts WM_NULL to wake a waiting
    // GetMessage.
    while (keepGoing()) {
        BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            // WM_QUIT belongs to an outer loop.
            ::PostQuitMessage((int)msg.wParam);
            return false;
        }
        if (got == -1)
            break;
        bool bHandled;
        try {
            // An exception from PreTranslateMessage never leaves the loop; that message counts as
            // handled and is not dispatched.
            bHandled = CWnd::WalkPreTranslateTree(hWnd, &msg) != FALSE;
        } catch (...) {
            AfxHandleWndProcException(msg.hwnd, msg.message);
            bHandled = true;
        }
        if (!bHandled) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    return true;
}

void CDialog::RunModalLoop()
{
    // WM_QUIT gives -1 whatever EndDialog set.
    if (!AfxRunModalPump(m_hWnd, [this] { return m_bContinueModal && m_hWnd && ::IsWindow(m_hWnd); }))
        m_nModalResult = -1;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    return Create(MAKEINTRESOURCEA(nIDTemplate), pParentWnd);
}

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd)
{
    if (m_hWnd)
        return FALSE;
    // An in-memory template set before is dropped, so the name is used.
    SetTemplateName(lpszTemplateName);
    m_lpDialogTemplate = nullptr;
    m_hDialogTemplate = nullptr;
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    // A modeless dialog's parent is the window as given, not its top-level window or a modal
    // owner.
    return CreateFromTemplate(m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd)
{
    if (m_hWnd || !InitModalIndirect(lpDialogTemplate, pParentWnd))
        return FALSE;
    return CreateFromTemplate(m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr);
}

BOOL CDialog::CreateIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd)
{
    if (m_hWnd || !InitModalIndirect(hDialogTemplate, pParentWnd))
        return FALSE;
    return CreateFromTemplate(m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr);
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    // In DoModal the system's EndDialog is not used: clearing the flag ends the library's loop,
    // and DoModal destroys the window.
    if (m_bInModal) {
        m_bContinueModal = false;
        // Wakes the loop should it be waiting.
        if (m_hWnd)
            ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
        return;
    }
    if (m_hWnd)
        ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnInitDialog()
{
    // A data exchange failure ends a modal dialog with -1.
    if (!UpdateData(FALSE)) {
        EndDialog(-1);
        return FALSE;
    }
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    // lParam 1 makes wParam the control to focus rather than a direction.
    if (pWndCtrl && pWndCtrl->m_hWnd)
        ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, (WPARAM)pWndCtrl->m_hWnd, 1);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    if (!m_hWnd)
        return FALSE;
    // Only keyboard and mouse input gets the dialog keys (Tab, Enter, Esc,
    // arrows, mnemonics); everything else is dispatched normally.
    bool bInput = (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) ||
                  (pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST);
    if (!bInput)
        return FALSE;
    // Input for windows outside this dialog is left to the others on the path.
    if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd))
        return FALSE;
    // IsDialogMessage dispatches what it handles, so TRUE keeps the loop from dispatching it
    // again.
    return ::IsDialogMessageA(m_hWnd, pMsg);
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // OnInitDialog's result becomes the answer to WM_INITDIALOG.
    if (message == WM_INITDIALOG) {
        *pResult = OnInitDialog();
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, pResult);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A click, Enter/Esc, or a menu or accelerator command.
    if (HIWORD(wParam) == BN_CLICKED || lParam == 0) {
        // Esc and the close box arrive as IDCANCEL.
        switch (LOWORD(wParam)) {
        case IDOK:
            OnOK();
            return TRUE;
        case IDCANCEL:
            OnCancel();
            return TRUE;
        }
    }
    return CWnd::OnCommand(wParam, lParam);
}
