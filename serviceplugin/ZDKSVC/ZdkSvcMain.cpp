// ZDKSVC.dll: the plug-in of the scanner-event service for the TX-K480.
#include "SharedRecord.h"
#include "SvcLog.h"
#include "SvcSettings.h"
#include "ZdkSvcState.h"

BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(hInstance);
        SetPluginModule(hInstance);
        LogProcessAttach();
        CreateSharedRecord();
    } else if (reason == DLL_PROCESS_DETACH) {
        // Only a process whose DeviceArrival set the mark clears it. The shared record is closed
        // after that.
        if (g_bSetDeviceSeen)
            SetDeviceSeen(0);
        CloseSharedRecord();
    }
    return TRUE;
}
