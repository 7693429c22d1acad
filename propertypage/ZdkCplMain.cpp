// ZdkCPL.dll entry: the page's resources live in this module, and the rich
// edit control of the page needs its library loaded.
#include "MaintenancePage.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(hInstance);
        return PageModuleAttach(hInstance);
    }
    if (dwReason == DLL_PROCESS_DETACH)
        PageModuleDetach();
    return TRUE;
}
