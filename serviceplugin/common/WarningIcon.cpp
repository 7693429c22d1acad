/*
 * Registers a window class once per process and places a child of that class, 32 by 32 pixels,
 * inside the dialog's frame control.
 */
#include "WarningIcon.h"
#include "SvcSettings.h"

namespace {

const int kIdIconFrame = 1000;

LRESULT CALLBACK WarningIconWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hWnd, &ps);
        DrawIcon(dc, 0, 0, LoadIconW(NULL, MAKEINTRESOURCEW(32515) /* IDI_WARNING */));
        EndPaint(hWnd, &ps);
        return 0;
    }
    return DefWindowProcW(hWnd, msg, wParam, lParam);
}

}  // namespace

void AddWarningIcon(HWND hDlg)
{
    static ATOM atom = 0;
    // If RegisterClassW fails, atom stays 0 and registration is tried again on the next call.
    if (!atom) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = WarningIconWndProc;
        wc.hInstance = GetPluginModule();
        wc.lpszClassName = L"TxSvcWarningIcon";
        atom = RegisterClassW(&wc);
    }
    HWND frame = GetDlgItem(hDlg, kIdIconFrame);
    // A dialog without the frame control gets no icon.
    if (!frame)
        return;
    CreateWindowExW(0, L"TxSvcWarningIcon", L"", WS_CHILD | WS_VISIBLE, 0, 0, 32, 32, frame, NULL,
                    GetPluginModule(), NULL);
}

