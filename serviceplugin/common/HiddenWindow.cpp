/*
 * Runs a hidden zero-size window for the caller's procedure, a child of hParent when that is a
 * live window, and pumps this thread's messages.
 */
#include "HiddenWindow.h"
#include "SvcSettings.h"

void RunHiddenWindow(const std::wstring& className, WNDPROC proc, HWND hParent)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetPluginModule();
    wc.lpszClassName = className.c_str();
    RegisterClassW(&wc);
    const bool child = hParent && IsWindow(hParent);
    HWND hWnd = CreateWindowExW(0, className.c_str(), L"", child ? WS_CHILD : WS_OVERLAPPED, 0, 0, 0, 0,
                                child ? hParent : NULL, NULL, GetPluginModule(), NULL);
    if (!hWnd)
        return;
    MSG m;
    // GetMessageW answers 0 on WM_QUIT and -1 on failure, and both end the loop.
    while (GetMessageW(&m, NULL, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}
