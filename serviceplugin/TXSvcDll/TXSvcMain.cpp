// TXSvc.dll: the plug-in of the scanner-event service for the models named
// in its ini file.
#include "JobPipeServer.h"
#include "SharedRecord.h"
#include "SvcSettings.h"

BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(hInstance);
        SetPluginModule(hInstance);
        CreateSharedRecord();
    } else if (reason == DLL_PROCESS_DETACH && !reserved) {
        // Unloaded while the process goes on: no thread of ours may run on
        // in code that is about to go. At process exit they are gone already.
        StopJobPipeServers(true);
    }
    return TRUE;
}
