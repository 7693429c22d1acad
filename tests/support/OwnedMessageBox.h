#pragma once
// A visible message box owned by hOwner, or null. A box a worker thread
// shows for its dialog belongs to the worker's thread, so the driver's
// search of the user-interface thread does not see it.
#include "UiDriver.h"

#include <windows.h>

inline HWND FindOwnedMessageBox(HWND hOwner)
{
    struct Search {
        HWND owner;
        HWND found;
    } s = {hOwner, nullptr};
    ::EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            Search* s = reinterpret_cast<Search*>(p);
            if (::GetWindow(h, GW_OWNER) == s->owner && ::IsWindowVisible(h) && UiDriver::IsMessageBox(h)) {
                s->found = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}
