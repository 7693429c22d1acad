// ZdkCPL.dll entry: the page's string table lives in this module.
#include "PageOperations.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH) {
        g_hPageResources = hInstance;
        DisableThreadLibraryCalls(hInstance);
    }
    return TRUE;
}
