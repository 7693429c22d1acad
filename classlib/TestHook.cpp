/*
 * Lets a script on another thread drive a user-interface thread through a WH_GETMESSAGE hook
 * installed on that thread. Sync posts a numbered registered thread message and waits on an
 * auto-reset event until the hook reports that this number has been taken from the queue. AbortAll
 * sets a flag that makes the hook end that thread's dialogs each time it takes a message, and Wake
 * posts an empty message so that it takes one. Worker threads showing message boxes list
 * themselves under a mutex so that Wake can close their boxes during an abort. Install must run on
 * the user-interface thread first.
 */
#include "TestHook.h"
#include "CPropertySheet.h"
#include "CDialog.h"
#include <algorithm>
#include <atomic>
#include <mutex>

namespace {
std::atomic<HHOOK> g_hHook{nullptr};
std::atomic<DWORD> g_dwThreadId{0};
std::atomic<bool> g_bAborting{false};
// Markers are numbered upward from 1, and g_nSeen holds the highest one taken, so g_nSeen >= n
// means marker n and all earlier ones are gone from the queue.
std::atomic<LPARAM> g_nPosted{0};
std::atomic<LPARAM> g_nSeen{0};
HANDLE g_hSeen = nullptr; // auto-reset: a marker was taken
std::mutex g_boxLock;
std::vector<DWORD> g_boxThreads; // one entry per box shown now

BOOL CALLBACK CloseOneBox(HWND hWnd, LPARAM)
{
    // Longer class names are cut to 15 characters and so can never equal the dialog class compared
    // below.
    char cls[16] = "";
    ::GetClassNameA(hWnd, cls, sizeof cls);
    if (lstrcmpA(cls, "#32770") == 0)
        ::PostMessageA(hWnd, WM_CLOSE, 0, 0);
    return TRUE;
}

UINT SyncMessage()
{
    static const UINT msg = ::RegisterWindowMessageA("TxClassLib.TestHook.Sync");
    return msg;
}

BOOL CALLBACK EndOneDialog(HWND hWnd, LPARAM)
{
    char cls[16] = "";
    ::GetClassNameA(hWnd, cls, sizeof cls);
    if (lstrcmpA(cls, "#32770") != 0)
        return TRUE;
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    CDialog* pDlg = dynamic_cast<CDialog*>(pWnd);
    // A property sheet is ended as it is, without the IsModalRunning check that other CDialog
    // objects get.
    if (CPropertySheet* pSheet = dynamic_cast<CPropertySheet*>(pWnd)) {
        pSheet->EndDialog(IDABORT);
    } else if (pDlg) {
        if (pDlg->IsModalRunning())
            pDlg->EndDialog(IDABORT);
    } else {
        ::EndDialog(hWnd, IDABORT); // a message box or another system dialog
    }
    return TRUE;
}

LRESULT CALLBACK GetMessageHook(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode == HC_ACTION && wParam == PM_REMOVE) {
        MSG* pMsg = (MSG*)lParam;
        // A null hwnd means a thread message; turning it into WM_NULL leaves the pump nothing to
        // dispatch for it.
        if (!pMsg->hwnd && pMsg->message == SyncMessage()) {
            LPARAM n = pMsg->lParam;
            LPARAM seen = g_nSeen.load();
            // Only raises g_nSeen, so a smaller marker taken late never lowers it.
            while (seen < n && !g_nSeen.compare_exchange_weak(seen, n)) {
            }
            if (g_hSeen)
                ::SetEvent(g_hSeen);
            pMsg->message = WM_NULL;
        }
        if (g_bAborting.load())
            ::EnumThreadWindows(::GetCurrentThreadId(), EndOneDialog, 0);
    }
    return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
}

} // namespace

BOOL CTestHook::Install()
{
    if (g_hHook.load())
        return FALSE;
    if (!g_hSeen)
        g_hSeen = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // PostThreadMessage needs the thread's queue to exist.
    MSG msg;
    ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    SyncMessage();
    HHOOK hHook = ::SetWindowsHookExA(WH_GETMESSAGE, GetMessageHook, nullptr, ::GetCurrentThreadId());
    if (!hHook)
        return FALSE;
    g_bAborting = false;
    g_nPosted = 0;
    g_nSeen = 0;
    g_dwThreadId = ::GetCurrentThreadId();
    g_hHook = hHook;
    return TRUE;
}

void CTestHook::Uninstall()
{
    // The exchange lets only one caller get the handle to unhook.
    HHOOK hHook = g_hHook.exchange(nullptr);
    if (hHook)
        ::UnhookWindowsHookEx(hHook);
    g_dwThreadId = 0;
    g_bAborting = false;
}

DWORD CTestHook::GetThreadId()
{
    return g_dwThreadId.load();
}

BOOL CTestHook::Sync(DWORD dwTimeout)
{
    DWORD tid = g_dwThreadId.load();
    if (!tid)
        return FALSE;
    // The first Sync after Install posts 1 and returns once the hook has stored 1 or more.
    LPARAM n = ++g_nPosted;
    if (!::PostThreadMessageA(tid, SyncMessage(), 0, n))
        return FALSE;
    DWORD start = ::GetTickCount();
    // Any marker sets the auto-reset event, so the count is checked again after each wake; the
    // unsigned subtraction keeps elapsed right across a GetTickCount wrap.
    while (g_nSeen.load() < n) {
        DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= dwTimeout)
            return g_nSeen.load() >= n;
        ::WaitForSingleObject(g_hSeen, dwTimeout - elapsed);
    }
    return TRUE;
}

void CTestHook::AbortAll()
{
    g_bAborting = true;
    Wake();
}

void CTestHook::EnterWorkerBox()
{
    std::lock_guard<std::mutex> lock(g_boxLock);
    g_boxThreads.push_back(::GetCurrentThreadId());
}

void CTestHook::LeaveWorkerBox()
{
    std::lock_guard<std::mutex> lock(g_boxLock);
    auto it = std::find(g_boxThreads.begin(), g_boxThreads.end(), ::GetCurrentThreadId());
    if (it != g_boxThreads.end())
        g_boxThreads.erase(it);
}

std::vector<DWORD> CTestHook::GetWorkerBoxThreads()
{
    std::lock_guard<std::mutex> lock(g_boxLock);
    return g_boxThreads;
}

BOOL CTestHook::IsAborting()
{
    return g_bAborting.load();
}

void CTestHook::Wake()
{
    DWORD tid = g_dwThreadId.load();
    if (tid)
        ::PostThreadMessageA(tid, WM_NULL, 0, 0);
    // A worker that was already on its way into a box when the abort came
    // shows that box later: every wake closes what is open by then, or
    // the user-interface thread waits for that worker for ever.
    if (g_bAborting.load()) {
        for (DWORD box : GetWorkerBoxThreads())
            ::EnumThreadWindows(box, CloseOneBox, 0);
    }
}
