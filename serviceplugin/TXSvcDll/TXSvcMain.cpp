// TXSvc.dll: the plug-in of the scanner-event service for the models named
// in its ini file.
#include "SharedRecord.h"
#include "SvcSettings.h"

BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(hInstance);
        SetPluginModule(hInstance);
        CreateSharedRecord();
    }
    return TRUE;
}
