// The exports that the scanner-event service calls.
#include "DeviceCommands.h"
#include "EventPolls.h"
#include "JobPipeServer.h"
#include "MutexProbe.h"
#include "SharedRecord.h"
#include "StartupProgram.h"
#include "SvcLog.h"
#include "SvcSettings.h"

namespace {

// The all-zero answer for "no event"; each check here returns it, and GetNotification tests
// against it with IsEqualGUID.
const GUID kNoEvent = {};

// Button type 1: the button is polled only while no job program holds the
// lock of the JobCore pipe.
GUID CheckScannerButton_LikeW40C(IStiDevice* pDevice, const GUID& event)
{
    LogPrintf(L"CheckScannerButton_LikeW40C() start");
    // No device read happens unless the pipe servers start; if they fail to start, this call
    // answers no event.
    if (!StartJobPipeServers())
        return kNoEvent;
    // While the pipe server reports the service disabled, this call answers no event without
    // reading the button.
    if (g_pJobPipeServer->get_DisableSVC()) {
        LogPrintf(L"g_pJobPipeServer->get_DisableSVC() == TRUE");
        LogPrintf(L"IsSvcLocked()");
        return kNoEvent;
    }
    const GUID answer = CheckScannerButton_1Button(pDevice, event);
    LogPrintf(L"CheckScannerButton_LikeW40C() end");
    return answer;
}

}  // namespace

extern "C" BOOL Initialize(void* reserved, HKEY hDeviceKey)
{
    // The device is marked seen here as well as in DeviceArrival. The call always answers TRUE.
    ReadLogSwitch();
    MarkServiceSide();
    SetDeviceSeen(1);
    LogPrintf(L"Initialize start");
    InitWarnThresholds(hDeviceKey);
    RegisterStartUpProgram();
    LogPrintf(L"Initialize end");
    return TRUE;
}

extern "C" BOOL DeviceArrival(IStiDevice* pDevice)
{
    SetDeviceSeen(1);
    MarkServiceSide();
    LogPrintf(L"DeviceArrival() start");
    RegisterStartUpProgram();
    // Reads the counter page and publishes the counts. A device failure leaves the shared record
    // as it was, and the call still answers TRUE.
    PublishCounters(pDevice);
    LogPrintf(L"DeviceArrival() end");
    return TRUE;
}

extern "C" GUID GetNotification(IStiDevice* pDevice)
{
    LogPrintf(L"GetNotification start");
    if (IsNotificationDisabled()) {
        LogPrintf(L"GetNotification end(Disable)");
        return kNoEvent;
    }
    if (IsDriver_Run()) {
        LogPrintf(L"IsDriver_Run() = TRUE");
        return kNoEvent;
    }
    if (IsZentapInstallandRun()) {
        LogPrintf(L"IsZentapInstallandRun() = TRUE");
        return kNoEvent;
    }
    GUID event;
    ReadEventGuid(&event);
    GUID answer = kNoEvent;
    LogPrintf(L"CheckScannerButton() start");
    // The ini value ChcekScannerButtonType picks the button poll: 0 or absent gives the plain
    // poll, 1 the pipe-guarded one, and any other value no button poll, so 2 leaves only the
    // card-slot poll.
    switch (ReadIniInt(L"ChcekScannerButtonType", 0)) {
    case 0:
        answer = CheckScannerButton_1Button(pDevice, event);
        break;
    case 1:
        answer = CheckScannerButton_LikeW40C(pDevice, event);
        break;
    default:
        break;
    }
    LogPrintf(L"CheckScannerButton() end");
    // A button event skips the card-slot reads.
    if (IsEqualGUID(answer, kNoEvent))
        answer = CheckCardSlot(pDevice, event);
    if (!IsEqualGUID(answer, kNoEvent))
        LogPrintf(L"%s", FormatEventGuidForLog(answer).c_str());
    LogPrintf(L"GetNotification end");
    return answer;
}

extern "C" BOOL EntryPointInst()
{
    return StartUserSideProcess();
}
