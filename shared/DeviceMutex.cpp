/*
 * Keeps at most one named mutex, created already owned, in a process-wide handle until
 * ReleaseDeviceMutex gives it up.
 */
#include "DeviceMutex.h"
#include <type_traits>

static_assert(std::is_same<TCHAR, SFCHAR>::value,
              "the wide build compiles with UNICODE, the ANSI build without");

namespace {
HANDLE g_hDeviceMutex = NULL;
}

BOOL CreateDeviceMutex(LPCSFSTR pszName)
{
    if (!pszName)
        return TRUE;
    // A second create while one is held fails rather than replacing the handle.
    if (g_hDeviceMutex)
        return FALSE;
    HANDLE hMutex = CreateMutex(NULL, TRUE, pszName);
    if (!hMutex)
        return FALSE;
    // Someone else's mutex: we were handed a handle but no ownership.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(hMutex);
        return FALSE;
    }
    g_hDeviceMutex = hMutex;
    return TRUE;
}

BOOL ReleaseDeviceMutex()
{
    if (g_hDeviceMutex) {
        // Creation took ownership, so the mutex is released before its handle is closed.
        ReleaseMutex(g_hDeviceMutex);
        CloseHandle(g_hDeviceMutex);
        g_hDeviceMutex = NULL;
    }
    return TRUE;
}
