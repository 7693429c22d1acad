/*
 * Binds Win32 windows to CWnd objects through a window property that names the object, and routes
 * their messages through AfxWndProc into the object's virtual handlers. A hooked window's
 * procedure is replaced by AfxWndProc; the replaced one is kept in the object and in a second
 * property, and DefWindowProc and Default hand unhandled messages back to it. Each thread tracks
 * the message being handled so Default can resend it, and keeps maps of non-owning wrappers for
 * windows that have no object. Dialogs are bound by calling AfxHookWindowCreate before creation so
 * AfxDlgProc can attach the object on the first message.
 */
#include "CWnd.h"
#include "AfxMessageBox.h"
#include "StdCtrls.h"
#include "ThreadLocal.h"
#include <algorithm>
#include <memory>
#include <unordered_map>

namespace {
// Window properties that tie a window to its object: the object, and the
// window procedure it replaced (kept with the window so that a window whose
// object has gone still reaches its own procedure).
const char kPropObject[] = "TxClassLib.CWnd";
// Read by AfxWndProc when a hooked window has no object, so its messages still reach the replaced
// procedure.
const char kPropSuper[] = "TxClassLib.Super";

// Map size at which Get first drops wrappers of destroyed windows before adding another.
const size_t kTempPurgeSize = 512;

// Non-owning wrappers of one class, per thread. Dead windows are dropped
// once the map has grown.
template <class TWnd>
struct TempWnds {
    std::unordered_map<HWND, std::unique_ptr<TWnd>> map;
    // Handles are cleared before the wrappers are deleted, so no wrapper destructor acts on a
    // window it does not own.
    ~TempWnds()
    {
        for (auto& e : map)
            e.second->m_hWnd = nullptr;
    }
    // Window handles can be reused, so dropping destroyed ones keeps a new window from getting a
    // stale wrapper; any pointer handed out earlier for such a window is then deleted.
    void PurgeDead()
    {
        for (auto it = map.begin(); it != map.end();) {
            if (!::IsWindow(it->first)) {
                it->second->m_hWnd = nullptr;
                it = map.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Returns the same wrapper for the same handle until a purge drops it; a purge runs only when
    // a new handle must be added and the map already holds 512 entries.
    TWnd* Get(HWND hWnd)
    {
        auto it = map.find(hWnd);
        if (it != map.end())
            return it->second.get();
        if (map.size() >= kTempPurgeSize)
            PurgeDead();
        std::unique_ptr<TWnd> pTemp(new TWnd);
        pTemp->m_hWnd = hWnd;
        TWnd* pWnd = pTemp.get();
        map.emplace(hWnd, std::move(pTemp));
        return pWnd;
    }
};
// The wrappers FromHandle hands out, and those of the controls a scroll
// notification names.
CThreadLocal<TempWnds<CWnd>> t_tempWnds;
// A separate map, because a CWnd wrapper from t_tempWnds cannot be handed out where a CScrollBar
// is expected.
CThreadLocal<TempWnds<CScrollBar>> t_tempScrollBars;

// The control of a scroll notification as a scroll bar: its own object when
// that is one, else a temporary scroll-bar wrapper (a slider also arrives
// this way); null for a window's own scroll bars.
CScrollBar* ScrollBarFromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    // A permanent object of any other class still gets a temporary scroll-bar wrapper.
    if (CScrollBar* pBar = dynamic_cast<CScrollBar*>(CWnd::FromHandlePermanent(hWnd)))
        return pBar;
    return t_tempScrollBars->Get(hWnd);
}

// The message being handled on this thread, for Default().
struct CurrentMessage {
    // The entries form a per-thread stack through pPrev, so a message sent while another is being
    // handled does not lose the outer one.
    CWnd* pWnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    CurrentMessage* pPrev;
};
thread_local CurrentMessage* t_pCurrentMessage = nullptr;

struct CurrentMessageScope {
    CurrentMessage cm;
    // Pushes on construction and pops on destruction, so the stack is restored even when the
    // handler throws.
    CurrentMessageScope(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam)
        : cm{pWnd, message, wParam, lParam, t_pCurrentMessage}
    {
        t_pCurrentMessage = &cm;
    }
    ~CurrentMessageScope() { t_pCurrentMessage = cm.pPrev; }
};

// The dialog object being created on this thread (AfxHookWindowCreate).
thread_local CWnd* t_pWndInit = nullptr;

// A window of another process could carry a property value that is no pointer in this process, so
// FromHandlePermanent reads it only after this check; for an invalid handle
// GetWindowThreadProcessId returns 0.
bool IsOwnProcessWindow(HWND hWnd)
{
    DWORD pid = 0;
    return ::GetWindowThreadProcessId(hWnd, &pid) && pid == ::GetCurrentProcessId();
}

// A child's notification offered to the child's own object first.
bool ReflectToChild(CWnd* pParent, HWND hChild, UINT message, WPARAM wParam, LPARAM lParam,
                    LRESULT* pResult)
{
    // Null comes from messages sent by menus or accelerators, which have no child to reflect to.
    if (!hChild)
        return false;
    CWnd* pChild = CWnd::FromHandlePermanent(hChild);
    // A window that is its own notifier is not reflected to itself, which would hand the same
    // message back to the same object.
    return pChild && pChild != pParent && pChild->OnChildNotify(message, wParam, lParam, pResult);
}

} // namespace

void AfxHookWindowCreate(CWnd* pWnd)
{
    // Must be called just before the dialog is created; AfxDlgProc consumes the value on the first
    // message it sees.
    t_pWndInit = pWnd;
}

void AfxUnhookWindowCreate()
{
    t_pWndInit = nullptr;
}

// The scope makes Default usable from inside WindowProc for exactly this object and message.
LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CurrentMessageScope scope(pWnd, message, wParam, lParam);
    try {
        return pWnd->WindowProc(message, wParam, lParam);
    } catch (...) {
        AfxHandleWndProcException(hWnd, message);
    }
    // Reached only after an exception: -1 for WM_CREATE makes window creation fail, every other
    // message gets 0.
    return message == WM_CREATE ? -1 : 0;
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // No object is bound either because the window was never bound or because its object detached
    // and left the hooked procedure in place.
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (!pWnd) {
        WNDPROC pfnSuper = (WNDPROC)::GetPropA(hWnd, kPropSuper);
        return pfnSuper ? ::CallWindowProcA(pfnSuper, hWnd, message, wParam, lParam)
                        : ::DefWindowProcA(hWnd, message, wParam, lParam);
    }
    if (message != WM_NCDESTROY)
        return AfxCallWndProc(pWnd, hWnd, message, wParam, lParam);
    // The window's last message: the object lets go of it afterwards.
    LRESULT lResult = AfxCallWndProc(pWnd, hWnd, message, wParam, lParam);
    // Releasing after the handlers lets them still use m_hWnd during WM_NCDESTROY, and releasing
    // before PostNcDestroy lets that hook delete the object without its destructor touching the
    // window again.
    pWnd->ReleaseWindow();
    try {
        pWnd->PostNcDestroy();
    } catch (...) {
        AfxHandleWndProcException(hWnd, message);
    }
    return lResult;
}

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Once the object is bound, its hooked AfxWndProc reaches this procedure only through the
    // saved dialog procedure, after the object's handlers, so FALSE lets the dialog manager do its
    // default work.
    if (CWnd::FromHandlePermanent(hWnd))
        return FALSE; // the object has seen the message already
    CWnd* pInit = t_pWndInit;
    if (!pInit)
        return FALSE;
    // Cleared before attaching, so a dialog created during this setup does not take the same
    // object.
    t_pWndInit = nullptr;
    if (!pInit->Attach(hWnd))
        return FALSE;
    // The window procedure is replaced after Attach, so every later message goes through
    // AfxWndProc first.
    pInit->HookWindowProc(hWnd);
    // The first message a dialog procedure sees may already be the
    // initialisation (no font in the template); it went past the object.
    if (message == WM_INITDIALOG)
        return (INT_PTR)AfxCallWndProc(pInit, hWnd, message, wParam, lParam);
    return FALSE;
}

CWnd::~CWnd()
{
    // Releases only when the window still names this object, so a detached or rebound window is
    // left alone.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this)
        ReleaseWindow();
    m_hWnd = nullptr;
}

void CWnd::ReleaseWindow()
{
    HWND hWnd = m_hWnd;
    if (hWnd && ::IsWindow(hWnd)) {
        // The old procedure is restored only while AfxWndProc is still installed; if something
        // subclassed the window later, restoring would cut that subclass out.
        if (m_pfnSuper && (WNDPROC)::GetWindowLongPtrA(hWnd, GWLP_WNDPROC) == AfxWndProc) {
            ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
            ::RemovePropA(hWnd, kPropSuper);
        }
        if ((CWnd*)::GetPropA(hWnd, kPropObject) == this)
            ::RemovePropA(hWnd, kPropObject);
    }
    m_hWnd = nullptr;
    m_pfnSuper = nullptr;
}

BOOL CWnd::Attach(HWND hWnd)
{
    // Fails for a null or dead handle, for an object already bound to a window, and for a window
    // that already has an object.
    if (!hWnd || m_hWnd || !::IsWindow(hWnd) || FromHandlePermanent(hWnd))
        return FALSE;
    if (!::SetPropA(hWnd, kPropObject, (HANDLE)this))
        return FALSE;
    m_hWnd = hWnd;
    return TRUE;
}

// Only unbinds the object: the window keeps AfxWndProc, which then finds no object and forwards to
// the procedure saved in kPropSuper.
HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    if (hWnd && (CWnd*)::GetPropA(hWnd, kPropObject) == this)
        ::RemovePropA(hWnd, kPropObject);
    m_hWnd = nullptr;
    return hWnd;
}

BOOL CWnd::HookWindowProc(HWND hWnd)
{
    WNDPROC pfnOld = (WNDPROC)::GetWindowLongPtrA(hWnd, GWLP_WNDPROC);
    // Hooking a window that already runs AfxWndProc would record AfxWndProc as its own super
    // procedure and loop forever, so it is left as it is.
    if (pfnOld == AfxWndProc)
        return TRUE;
    ::SetPropA(hWnd, kPropSuper, (HANDLE)pfnOld);
    m_pfnSuper = pfnOld;
    ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)AfxWndProc);
    return TRUE;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    // Attach first, so m_hWnd is set inside PreSubclassWindow; messages sent there still go to the
    // original procedure because the hook comes after.
    if (!Attach(hWnd))
        return FALSE;
    PreSubclassWindow();
    return HookWindowProc(hWnd);
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    if (!pParent || !pParent->m_hWnd)
        return FALSE;
    HWND hCtrl = ::GetDlgItem(pParent->m_hWnd, (int)nID);
    return hCtrl ? SubclassWindow(hCtrl) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    HWND hWnd = m_hWnd;
    // Same release as the destructor; a window bound to another object is only forgotten, not
    // changed.
    if (hWnd && FromHandlePermanent(hWnd) == this)
        ReleaseWindow();
    m_hWnd = nullptr;
    return hWnd;
}

void CWnd::PreSubclassWindow()
{
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    if (!hWnd || !IsOwnProcessWindow(hWnd))
        return nullptr;
    CWnd* pWnd = (CWnd*)::GetPropA(hWnd, kPropObject);
    // The back-check against m_hWnd rejects a property left pointing at an object that now holds
    // another window or none.
    return (pWnd && pWnd->m_hWnd == hWnd) ? pWnd : nullptr;
}

// A temporary result belongs to this thread's map and can be deleted by a later purge once its
// window is gone, so it is not for keeping.
CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    if (CWnd* pWnd = FromHandlePermanent(hWnd))
        return pWnd;
    return t_tempWnds->Get(hWnd);
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    HWND hWnd = m_hWnd;
    BOOL ok = ::DestroyWindow(hWnd);
    // A window that was merely attached gets no WM_NCDESTROY through us.
    if (ok && m_hWnd == hWnd)
        Detach();
    return ok;
}

void CWnd::SetWindowText(LPCSTR lpszString)
{
    ::SetWindowTextA(m_hWnd, lpszString ? lpszString : "");
}

int CWnd::GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const
{
    return ::GetWindowTextA(m_hWnd, lpszStringBuf, nMaxCount);
}

void CWnd::GetWindowText(CString& rString) const
{
    // GetWindowTextLength may report more than the text really has, so the length actually copied
    // decides the final size.
    int n = ::GetWindowTextLengthA(m_hWnd);
    if (n <= 0) {
        rString.Empty();
        return;
    }
    char* p = rString.GetBufferSetLength(n);
    // n + 1 counts the terminator that the string's buffer already has room for beyond its n
    // characters.
    int got = ::GetWindowTextA(m_hWnd, p, n + 1);
    rString.ReleaseBuffer(got >= 0 ? got : 0);
}

CWnd* CWnd::GetDlgItem(int nID) const
{
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}

void CWnd::GetDlgItem(int nID, HWND* phWnd) const
{
    if (phWnd)
        *phWnd = ::GetDlgItem(m_hWnd, nID);
}

void CWnd::SetDlgItemText(int nID, LPCSTR lpszString)
{
    ::SetDlgItemTextA(m_hWnd, nID, lpszString ? lpszString : "");
}

int CWnd::GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const
{
    return (int)::GetDlgItemTextA(m_hWnd, nID, lpStr, nMaxCount);
}

int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    HWND hCtrl = ::GetDlgItem(m_hWnd, nID);
    rString.Empty();
    if (!hCtrl)
        return 0;
    // The control is read through FromHandle, so a control without an object gets a temporary
    // wrapper on this thread.
    FromHandle(hCtrl)->GetWindowText(rString);
    return rString.GetLength();
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned)
{
    ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned);
}

UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const
{
    return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck)
{
    ::CheckDlgButton(m_hWnd, nIDButton, nCheck);
}

UINT CWnd::IsDlgButtonChecked(int nIDButton) const
{
    return ::IsDlgButtonChecked(m_hWnd, nIDButton);
}

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
}

int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const
{
    // The first checked button in the range wins; 0 means none is checked.
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id) {
        if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED)
            return id;
    }
    return 0;
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendDlgItemMessageA(m_hWnd, nID, message, wParam, lParam);
}

int CWnd::GetDlgCtrlID() const
{
    return ::GetDlgCtrlID(m_hWnd);
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    return ::EnableWindow(m_hWnd, bEnable);
}

BOOL CWnd::IsWindowEnabled() const
{
    return ::IsWindowEnabled(m_hWnd);
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    return ::ShowWindow(m_hWnd, nCmdShow);
}

BOOL CWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(m_hWnd);
}

DWORD CWnd::GetStyle() const
{
    return (DWORD)::GetWindowLongPtrA(m_hWnd, GWL_STYLE);
}

static BOOL ModifyLong(HWND hWnd, int nIndex, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD dwOld = (DWORD)::GetWindowLongPtrA(hWnd, nIndex);
    // For example, old 0x30 with remove 0x10 and add 0x40 gives 0x60; when old and new are equal
    // nothing is written and FALSE is returned.
    DWORD dwNew = (dwOld & ~dwRemove) | dwAdd;
    if (dwOld == dwNew)
        return FALSE;
    ::SetWindowLongPtrA(hWnd, nIndex, (LONG_PTR)(LONG)dwNew);
    // The caller's flags, such as SWP_FRAMECHANGED, are added to a move that changes neither size,
    // position, order nor activation.
    if (nFlags)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyLong(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon)
{
    return (HICON)::SendMessageA(m_hWnd, WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, (LPARAM)hIcon);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer)
{
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent)
{
    return ::KillTimer(m_hWnd, nIDEvent);
}

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType)
{
    return AfxShowMessageBox(m_hWnd, lpszText, lpszCaption, nType);
}

CWnd* CWnd::GetParent() const
{
    return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::GetOwner() const
{
    return FromHandle(::GetWindow(m_hWnd, GW_OWNER));
}

CWnd* CWnd::SetCapture()
{
    return FromHandle(::SetCapture(m_hWnd));
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw)
{
    ::SendMessageA(m_hWnd, WM_SETFONT, (WPARAM)(pFont ? pFont->m_hObject : nullptr), bRedraw);
}

CFont* CWnd::GetFont() const
{
    return CFont::FromHandle((HFONT)::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
}

void CWnd::Invalidate(BOOL bErase)
{
    ::InvalidateRect(m_hWnd, nullptr, bErase);
}

void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase)
{
    ::InvalidateRect(m_hWnd, lpRect, bErase);
}

void CWnd::UpdateWindow()
{
    ::UpdateWindow(m_hWnd);
}

CWnd* CWnd::SetFocus()
{
    return FromHandle(::SetFocus(m_hWnd));
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    ::GetClientRect(m_hWnd, lpRect);
}

void CWnd::GetWindowRect(LPRECT lpRect) const
{
    ::GetWindowRect(m_hWnd, lpRect);
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::CenterWindow()
{
    RECT rc{}, rcOn{};
    ::GetWindowRect(m_hWnd, &rc);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    ::GetMonitorInfoA(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &mi);
    HWND hOwner = ::GetWindow(m_hWnd, GW_OWNER);
    // The window is centred on its owner only when the owner is visible and its rectangle can be
    // read; otherwise on the monitor's work area.
    if (!hOwner || !::IsWindowVisible(hOwner) || !::GetWindowRect(hOwner, &rcOn))
        rcOn = mi.rcWork;
    const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    int x = (rcOn.left + rcOn.right - cx) / 2, y = (rcOn.top + rcOn.bottom - cy) / 2;
    // The result is clamped into the work area of the monitor nearest the window: with a work area
    // from 0 to 1920, a width of 400 and an owner spanning 1800 to 2200, x is 1800, then min(1800,
    // 1520) and max(0, 1520) give 1520.
    x = std::max((int)mi.rcWork.left, std::min(x, (int)mi.rcWork.right - cx));
    y = std::max((int)mi.rcWork.top, std::min(y, (int)mi.rcWork.bottom - cy));
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint)
{
    if (lpRect)
        MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                   lpRect->bottom - lpRect->top, bRepaint);
}

BOOL CWnd::SetWindowPos(HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    return ::SetWindowPos(m_hWnd, hWndInsertAfter, x, y, cx, cy, nFlags);
}

void CWnd::DoDataExchange(CDataExchange*)
{
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg)
{
    // Walks from the message's window up through its parents; hWndStop itself is still offered the
    // message before the walk ends.
    for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd)) {
        CWnd* pWnd = FromHandlePermanent(hWnd);
        if (pWnd && pWnd->PreTranslateMessage(pMsg))
            return TRUE;
        if (hWnd == hWndStop)
            break;
    }
    return FALSE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    // OnWndMsg returns FALSE for messages it does not handle, and only those go to the default
    // procedure here.
    if (!OnWndMsg(message, wParam, lParam, &lResult))
        lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT lResult = 0;
    // Every case that breaks stores lResult and answers TRUE, which is 0 except for WM_NOTIFY and
    // WM_DEVICECHANGE; handlers left at their defaults have already called Default, so WindowProc
    // must not call the default procedure again.
    switch (message) {
    case WM_COMMAND:
        // Reflection comes first, so a child object that handles its own notification keeps the
        // parent's OnCommand from seeing it.
        if (ReflectToChild(this, (HWND)lParam, message, wParam, lParam, pResult))
            return TRUE;
        if (!OnCommand(wParam, lParam))
            return FALSE;
        break;
    case WM_NOTIFY: {
        const NMHDR* pHdr = (const NMHDR*)lParam;
        // pHdr->hwndFrom names the sending control, since a WM_NOTIFY lParam names no window
        // itself.
        if (pHdr && ReflectToChild(this, pHdr->hwndFrom, message, wParam, lParam, pResult))
            return TRUE;
        if (!OnNotify(wParam, lParam, &lResult))
            return FALSE;
        break;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
        if (ReflectToChild(this, (HWND)lParam, message, wParam, lParam, pResult))
            return TRUE;
        // pBar is null for a window's own scroll bars, whose messages carry no control handle.
        CScrollBar* pBar = ScrollBarFromHandle((HWND)lParam);
        if (message == WM_HSCROLL)
            OnHScroll(LOWORD(wParam), HIWORD(wParam), pBar);
        else
            OnVScroll(LOWORD(wParam), HIWORD(wParam), pBar);
        break;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        // Colour messages are only reflected; when the control does not answer, the default
        // procedure chooses the colours.
        return ReflectToChild(this, (HWND)lParam, message, wParam, lParam, pResult);
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pDis = (const DRAWITEMSTRUCT*)lParam;
        // For a menu item hwndItem holds a menu handle rather than a window, so menu drawing is
        // never reflected.
        return pDis && pDis->CtlType != ODT_MENU &&
               ReflectToChild(this, pDis->hwndItem, message, wParam, lParam, pResult);
    }
    case WM_TIMER:
        OnTimer((UINT_PTR)wParam);
        break;
    case WM_SYSCOMMAND:
        OnSysCommand((UINT)wParam, lParam);
        break;
    case WM_DEVICECHANGE:
        lResult = OnDeviceChange((UINT)wParam, (DWORD_PTR)lParam);
        break;
    case WM_PAINT:
        OnPaint();
        break;
    case WM_SIZE:
        // Client sizes arrive as two 16-bit halves of lParam.
        OnSize((UINT)wParam, (short)LOWORD(lParam), (short)HIWORD(lParam));
        break;
    case WM_SHOWWINDOW:
        OnShowWindow((BOOL)wParam, (UINT)lParam);
        break;
    case WM_CLOSE:
        OnClose();
        break;
    case WM_DESTROY:
        OnDestroy();
        break;
    case WM_NCDESTROY:
        OnNcDestroy();
        break;
    case WM_LBUTTONDOWN:
        OnLButtonDown((UINT)wParam, CPoint(lParam));
        break;
    case WM_LBUTTONUP:
        OnLButtonUp((UINT)wParam, CPoint(lParam));
        break;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk((UINT)wParam, CPoint(lParam));
        break;
    case WM_MOUSEMOVE:
        OnMouseMove((UINT)wParam, CPoint(lParam));
        break;
    case WM_CAPTURECHANGED:
        OnCaptureChanged(FromHandle((HWND)lParam));
        break;
    default:
        return FALSE;
    }
    *pResult = lResult;
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    const CurrentMessage* pCur = t_pCurrentMessage;
    // Resends only the message that this object is currently handling on this thread; called
    // outside a handler, or for another object, it does nothing and answers 0.
    if (!pCur || pCur->pWnd != this || !m_hWnd)
        return 0;
    return DefWindowProc(pCur->message, pCur->wParam, pCur->lParam);
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM, LPARAM)
{
    return FALSE;
}

BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}

void CWnd::OnTimer(UINT_PTR)
{
    Default();
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar*)
{
    Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar*)
{
    Default();
}

void CWnd::OnSysCommand(UINT, LPARAM)
{
    Default();
}

BOOL CWnd::OnDeviceChange(UINT, DWORD_PTR)
{
    // The default procedure's answer becomes the WM_DEVICECHANGE result.
    return (BOOL)Default();
}

void CWnd::OnPaint()
{
    Default();
}

void CWnd::OnSize(UINT, int, int)
{
    Default();
}

void CWnd::OnShowWindow(BOOL, UINT)
{
    Default();
}

void CWnd::OnClose()
{
    Default();
}

void CWnd::OnDestroy()
{
    Default();
}

void CWnd::OnNcDestroy()
{
    Default();
}

void CWnd::OnLButtonDown(UINT, CPoint)
{
    Default();
}

void CWnd::OnLButtonUp(UINT, CPoint)
{
    Default();
}

void CWnd::OnLButtonDblClk(UINT, CPoint)
{
    Default();
}

void CWnd::OnMouseMove(UINT, CPoint)
{
    Default();
}

void CWnd::OnCaptureChanged(CWnd*)
{
    Default();
}

// Called after the window is released on its last message; the object no longer holds a handle, so
// an override may delete it.
void CWnd::PostNcDestroy()
{
}
