#pragma once
// CWnd: the class library's window object. It wraps an HWND; once attached
// permanently (Attach, SubclassWindow, or a dialog's creation) the window's
// messages reach the object's virtual handlers:
//
//   window procedure -> WindowProc -> OnWndMsg -> OnCommand / OnNotify /
//   OnTimer / OnHScroll ... ; whatever OnWndMsg leaves alone goes to
//   DefWindowProc (the window's previous procedure).
//
// Derived classes override the handlers they need, or OnWndMsg for other
// messages (calling the base for the rest). A handler that wants the
// window's default behaviour in the middle of its own calls Default().
// No C++ exception ever leaves a window procedure of the library: it is
// caught and handled by AfxHandleWndProcException.
#include <windows.h>
#include "AfxException.h"
#include "CFont.h"
#include "CString.h"
#include "Geometry.h"

class CDataExchange;
class CScrollBar;

class CWnd {
public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    // Releases the window from the object (restoring its window procedure)
    // when the window outlives it.
    virtual ~CWnd();

    HWND m_hWnd = nullptr;

    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // Permanent association: FromHandle answers this object for the window
    // from any thread. Attach does not route messages; SubclassWindow does.
    BOOL Attach(HWND hWnd);
    HWND Detach();
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();
    // Called by SubclassWindow once m_hWnd is set, before messages arrive.
    virtual void PreSubclassWindow();

    // The permanent object of the window, or a temporary wrapper that the
    // calling thread keeps (do not store it beyond the window's life).
    static CWnd* FromHandle(HWND hWnd);
    // The permanent object, or null.
    static CWnd* FromHandlePermanent(HWND hWnd);

    BOOL DestroyWindow();

    // Texts (ANSI code page).
    void SetWindowText(LPCSTR lpszString);
    int GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const;
    void GetWindowText(CString& rString) const;

    // Dialog items.
    CWnd* GetDlgItem(int nID) const;
    void GetDlgItem(int nID, HWND* phWnd) const;
    void SetDlgItemText(int nID, LPCSTR lpszString);
    int GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const;
    int GetDlgItemText(int nID, CString& rString) const;
    void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
    void CheckDlgButton(int nIDButton, UINT nCheck);
    UINT IsDlgButtonChecked(int nIDButton) const;
    void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
    int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const;
    LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    int GetDlgCtrlID() const;

    // State.
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    DWORD GetStyle() const;
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);

    // Messages and timers.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr);
    BOOL KillTimer(UINT_PTR nIDEvent);
    // Caption null: the caption of AfxMessageBox (the application's name).
    int MessageBox(LPCSTR lpszText, LPCSTR lpszCaption = nullptr, UINT nType = MB_OK);

    CWnd* GetParent() const;
    // The owner of a top-level window; null for a child window.
    CWnd* GetOwner() const;
    // Mouse capture of this thread: SetCapture answers the window that had
    // it; release it with ::ReleaseCapture.
    CWnd* SetCapture();

    void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
    // The window's font (a temporary wrapper), or null for the system font.
    CFont* GetFont() const;

    // Drawing and geometry.
    void Invalidate(BOOL bErase = TRUE);
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
    void UpdateWindow();
    CWnd* SetFocus();
    void GetClientRect(LPRECT lpRect) const;
    void GetWindowRect(LPRECT lpRect) const;
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
    BOOL SetWindowPos(HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    // Centres the window on its owner when that is visible, otherwise on
    // the work area of its monitor, kept inside that work area.
    void CenterWindow();

    // Dialog data exchange: DoDataExchange with the direction given;
    // FALSE when a field failed validation (the user has been told).
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* pDX);

    // Message pre-translation in the library's modal loops: TRUE when the
    // message has been handled and must not be dispatched.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Offers the message to the permanent objects of pMsg->hwnd and its
    // parents up to hWndStop, innermost first.
    static BOOL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // TRUE with *pResult set when the message was handled.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // The window's own procedure from before the object took it over.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // DefWindowProc for the message being handled.
    LRESULT Default();

    // A notification of this control, offered to it before its parent
    // handles it (WM_COMMAND, WM_NOTIFY, scroll, draw and colour messages).
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    // TRUE when handled; the base handles nothing.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // The handlers below do the default handling unless overridden.
    virtual void OnTimer(UINT_PTR nIDEvent);
    virtual void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    virtual void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    virtual void OnSysCommand(UINT nID, LPARAM lParam);
    virtual BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData);
    virtual void OnPaint();
    virtual void OnSize(UINT nType, int cx, int cy);
    virtual void OnShowWindow(BOOL bShow, UINT nStatus);
    virtual void OnClose();
    virtual void OnDestroy();
    virtual void OnNcDestroy();
    // Left-button and move input, the point in client coordinates.
    virtual void OnLButtonDown(UINT nFlags, CPoint point);
    virtual void OnLButtonUp(UINT nFlags, CPoint point);
    virtual void OnLButtonDblClk(UINT nFlags, CPoint point);
    virtual void OnMouseMove(UINT nFlags, CPoint point);
    // The window lost the mouse capture to pWnd (null: to none).
    virtual void OnCaptureChanged(CWnd* pWnd);
    // After the last message of the window, with the object detached.
    virtual void PostNcDestroy();

protected:
    // Takes over the window's procedure; the object gets every message from
    // now on.
    BOOL HookWindowProc(HWND hWnd);

private:
    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend LRESULT AfxCallWndProc(CWnd*, HWND, UINT, WPARAM, LPARAM);
    friend INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
    void ReleaseWindow();

    WNDPROC m_pfnSuper = nullptr;
};

// Routes a message to the object's WindowProc as the library's window
// procedure does (exceptions caught, Default() available).
LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Dialog procedure of the library's dialogs: attaches the dialog object
// that is being created on this thread to its new window.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// The object that the next dialog created on this thread belongs to.
void AfxHookWindowCreate(CWnd* pWnd);
void AfxUnhookWindowCreate();
