#include "AfxMessageBox.h"
#include "AfxCore.h"
#include "CDialog.h"
#include "CString.h"
#include "TestHook.h"
#include "WinApp.h"
#include <mutex>

namespace {

std::mutex g_captionLock;
CString g_caption;

CString DefaultCaption()
{
    char path[MAX_PATH] = "";
    DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return CString();
    CString name(path);
    int slash = name.ReverseFind('\\');
    if (slash >= 0)
        name = name.Mid(slash + 1);
    int dot = name.ReverseFind('.');
    if (dot > 0)
        name = name.Left(dot);
    return name;
}

UINT WithDefaultIcon(UINT nType)
{
    if (nType & MB_ICONMASK)
        return nType;
    switch (nType & MB_TYPEMASK) {
    case MB_OK:
    case MB_OKCANCEL:
        return nType | MB_ICONEXCLAMATION;
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return nType | MB_ICONQUESTION;
    default:
        return nType;
    }
}

// A box the system could not show answers 0, which no button gives.
int ShowBox(HWND hWndOwner, LPCSTR lpszText, LPCSTR lpszCaption, UINT nType)
{
    const int result = ::MessageBoxA(hWndOwner, lpszText ? lpszText : "", lpszCaption, nType);
    if (result == 0)
        AfxNoteWindowNotShown("a message box");
    return result;
}

} // namespace

void AfxSetMessageBoxCaption(LPCSTR lpszCaption)
{
    std::lock_guard<std::mutex> lock(g_captionLock);
    g_caption = lpszCaption;
}

CString AfxGetMessageBoxCaption()
{
    {
        std::lock_guard<std::mutex> lock(g_captionLock);
        if (!g_caption.IsEmpty())
            return g_caption;
    }
    // Read at each box, not kept: the application names itself in its
    // constructor or later, and a box shown before must not fix the caption.
    if (const char* pszAppName = AfxGetAppName())
        if (*pszAppName)
            return CString(pszAppName);
    return DefaultCaption();
}

int AfxShowMessageBox(HWND hWndOwner, LPCSTR lpszText, LPCSTR lpszCaption, UINT nType)
{
    if (!hWndOwner)
        hWndOwner = AfxGetModalOwner(nullptr);
    CString caption = lpszCaption ? CString(lpszCaption) : AfxGetMessageBoxCaption();
    return ShowBox(hWndOwner, lpszText, caption, WithDefaultIcon(nType));
}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT)
{
    return AfxShowMessageBox(nullptr, lpszText, nullptr, nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT)
{
    CString text;
    text.LoadString(nIDPrompt);
    return AfxShowMessageBox(nullptr, text, nullptr, nType);
}

int AfxWorkerMessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType)
{
    // Listed before the abort is checked: an abort that comes after the
    // check finds this thread and closes its box.
    CTestHook::EnterWorkerBox();
    if (CTestHook::IsAborting()) {
        CTestHook::LeaveWorkerBox();
        return IDABORT;
    }
    int result = ShowBox(nullptr, lpszText, lpszCaption, nType);
    CTestHook::LeaveWorkerBox();
    return result;
}

int AfxOwnedWorkerMessageBox(HWND hWndOwner, LPCSTR lpszText, LPCSTR lpszCaption, UINT nType)
{
    // Listed before the abort is checked: an abort that comes after the
    // check finds this thread and closes its box.
    CTestHook::EnterWorkerBox();
    if (CTestHook::IsAborting()) {
        CTestHook::LeaveWorkerBox();
        return IDABORT;
    }
    CString caption = lpszCaption ? CString(lpszCaption) : AfxGetMessageBoxCaption();
    int result = ShowBox(hWndOwner, lpszText, caption, WithDefaultIcon(nType));
    CTestHook::LeaveWorkerBox();
    return result;
}
