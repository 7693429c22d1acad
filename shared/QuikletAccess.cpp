/*
 * Loads the one-touch DLL by bare name through the shared-file search and calls its export; on
 * Windows 2000 a successful suspend then takes the device mutex, and any other flag releases it.
 */
#include "QuikletAccess.h"
#include "DeviceMutex.h"
#include "OsVersion.h"
#include "SharedFiles.h"
#include <tchar.h>

namespace {
typedef int (WINAPI *PFN_DriverToQuiklet)(const char* pszModelName, int nFlag);
}

BOOL CallDriverToQuiklet(const char* pszModelName, int nFlag)
{
    HMODULE hModule = LoadSharedLibrary(_T("DriverToQuiklet.dll"), 0);
    if (!hModule)
        return TRUE;
    FARPROC proc = GetProcAddress(hModule, "DriverToQuiklet3");
    if (!proc)
        proc = GetProcAddress(hModule, "DriverToQuiklet");
    if (!proc) {
        FreeLibrary(hModule);
        return TRUE;
    }
    PFN_DriverToQuiklet pfn = reinterpret_cast<PFN_DriverToQuiklet>(reinterpret_cast<void*>(proc));
    // Zero from the export means success; the DLL is freed right after the call.
    const int result = pfn(pszModelName, nFlag);
    FreeLibrary(hModule);
    return result == 0;
}

BOOL AccessToQuiklet(LPCSFSTR pszMutexName, const char* pszModelName, int nFlag)
{
    if (!pszModelName || !IsWindows2000())
        return TRUE;
    if (!CallDriverToQuiklet(pszModelName, nFlag))
        return FALSE;
    if (nFlag == QUIKLET_SUSPEND)
        CreateDeviceMutex(pszMutexName);
    else
        ReleaseDeviceMutex();
    return TRUE;
}
