/*
 * Throws the library's user exception and sorts out exceptions caught in window procedures.
 * Library exceptions are deleted there, and any other exception goes to an installable filter or
 * to the debugger output. The filter pointer is shared by all threads.
 */
#include "AfxException.h"
#include <atomic>
#include <cstdio>

namespace {
// Exchange and load keep setting and reading the filter atomic across threads.
std::atomic<AFX_WNDPROC_EXCEPTION_FILTER> g_pfnFilter{nullptr};
}

void AfxThrowUserException()
{
    throw new CUserException;
}

AFX_WNDPROC_EXCEPTION_FILTER AfxSetWndProcExceptionFilter(AFX_WNDPROC_EXCEPTION_FILTER pfn)
{
    return g_pfnFilter.exchange(pfn);
}

void AfxHandleWndProcException(HWND hWnd, UINT message)
{
    try {
        // Rethrows the exception now being handled, so this must run inside a catch block; outside
        // one the rethrow calls std::terminate.
        throw;
    } catch (CUserException* e) {
        e->Delete();
    } catch (CException* e) {
        char buf[96];
        snprintf(buf, sizeof buf, "Unhandled CException in window procedure (message 0x%04X)\n", message);
        OutputDebugStringA(buf);
        e->Delete();
    } catch (...) {
        // A filter may itself rethrow to look at the exception; whatever it
        // does not handle ends here.
        AFX_WNDPROC_EXCEPTION_FILTER pfn = g_pfnFilter.load();
        if (pfn) {
            try {
                pfn(hWnd, message);
            } catch (...) {
            }
            return;
        }
        char buf[96];
        snprintf(buf, sizeof buf, "Unhandled exception in window procedure (message 0x%04X)\n", message);
        OutputDebugStringA(buf);
    }
}
