// The exports that the scanner-event service calls.
#include "DeviceCommands.h"
#include "EventPolls.h"
#include "MutexProbe.h"
#include "SharedRecord.h"
#include "StartupProgram.h"
#include "SvcLog.h"
#include "ZdkSvcState.h"

namespace {

const GUID kNoEvent = {};

}  // namespace

// Set when this process's DeviceArrival marked the device seen: it takes
// the mark back when the plug-in is unloaded.
volatile LONG g_bSetDeviceSeen = FALSE;

// Unlike DeviceArrival, this leaves the device-seen mark alone. It sets the warning thresholds,
// registers the startup program and always answers TRUE.
extern "C" BOOL Initialize(void* reserved, HKEY hDeviceKey)
{
    ReadLogSwitch();
    LogPrintf("Initialize start");
    InitWarnThresholds(hDeviceKey);
    RegisterStartUpProgram();
    LogPrintf("Initialize end");
    return TRUE;
}

extern "C" BOOL DeviceArrival(IStiDevice* pDevice)
{
    SetDeviceSeen(1);
    // This flag tells DllMain's detach to clear the mark that this process set.
    InterlockedExchange(&g_bSetDeviceSeen, TRUE);
    char id[17];
    // A failed INQUIRY stores an empty product identifier, which the user-side dialogs then put
    // into their texts.
    ReadProductId(pDevice, id);
    SetProductId(id);
    PublishCounters(pDevice);
    return TRUE;
}

extern "C" GUID GetNotification(IStiDevice* pDevice)
{
    LogPrintf("GetNotification start");
    if (IsDriver_Run()) {
        LogPrintf("IsDriver_Run() = TRUE");
        return kNoEvent;
    }
    if (IsZentapInstallandRun()) {
        LogPrintf("IsZentapInstallandRun() = TRUE");
        return kNoEvent;
    }
    // The event identifier is always the built-in one, and the card slot is polled only when the
    // button gave no event.
    GUID answer = CheckScannerButton(pDevice, kLaunchZentapGuid);
    if (IsEqualGUID(answer, kNoEvent))
        answer = CheckCardSlot(pDevice, kLaunchZentapGuid);
    LogPrintf("GetNotification end");
    return answer;
}

extern "C" BOOL EntryPointInst()
{
    return StartUserSideProcess();
}
