#pragma once
// Message boxes by who owns them. A box a worker thread shows for its dialog
// belongs to the worker's thread, so the driver's search of the
// user-interface thread does not see it.
#include "UiDriver.h"

#include <windows.h>

#include <functional>

// The first visible message box for which match holds, or null.
inline HWND FindMessageBoxWhere(const std::function<bool(HWND)>& match)
{
    struct Search {
        const std::function<bool(HWND)>* match;
        HWND found;
    } s = {&match, nullptr};
    ::EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            Search* s = reinterpret_cast<Search*>(p);
            if (::IsWindowVisible(h) && UiDriver::IsMessageBox(h) && (*s->match)(h)) {
                s->found = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// A visible message box owned by hOwner, or null.
inline HWND FindOwnedMessageBox(HWND hOwner)
{
    return FindMessageBoxWhere([hOwner](HWND h) { return ::GetWindow(h, GW_OWNER) == hOwner; });
}

// A visible, enabled message box of this process, whichever thread shows it.
inline HWND FindProcessMessageBox()
{
    return FindMessageBoxWhere([](HWND h) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(h, &pid);
        return pid == ::GetCurrentProcessId() && ::IsWindowEnabled(h);
    });
}
