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
        // Unloaded while the process goes on. A pipe thread holds the
        // module while it runs, so no thread of a server left here runs
        // any more: only what the servers hold is freed.
        StopJobPipeServers(true);
    }
    return TRUE;
}
