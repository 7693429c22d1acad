/*
 * Answers whether another process holds one of the product's named global mutexes. It opens the
 * mutex and waits briefly: a timeout means it is held, and a mutex that is acquired or abandoned
 * is released again and counts as free.
 */
#include "MutexProbe.h"
#include "HandleOwner.h"
#include "SvcLog.h"
#include "SvcSettings.h"

namespace {

#ifdef SVC_ZDK
// Milliseconds the probe waits before it counts the mutex as held.
const DWORD kProbeWait = 5;
#else
const DWORD kProbeWait = 10;
#endif

// True while another holder has the mutex; not found means not running.
bool HeldElsewhere(const TCHAR* prefix)
{
    const tstring name = tstring(_T("Global\\")) + prefix + GetProductName();
    const CHandle h(OpenMutex(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name.c_str()));
    if (!h)
        return false;
    LogPrintf(_T("hMutex != NULL"));
    LogPrintf(_T("ERROR_ALREADY_EXISTS"));
    bool held = false;
    // Only WAIT_TIMEOUT counts as held. A failed wait answers false, as a mutex that cannot be
    // opened does.
    switch (WaitForSingleObject(h, kProbeWait)) {
    case WAIT_OBJECT_0:
        LogPrintf(_T("WAIT_OBJECT_0"));
        if (!ReleaseMutex(h))
            LogPrintf(_T("ReleaseMutex FALSE"));
        break;
    // An abandoned wait still gives this thread ownership, so it is released like a normal
    // acquisition.
    case WAIT_ABANDONED:
        LogPrintf(_T("WAIT_ABANDONED"));
        if (!ReleaseMutex(h))
            LogPrintf(_T("ReleaseMutex FALSE"));
        break;
    case WAIT_TIMEOUT:
        LogPrintf(_T("WAIT_TIMEOUT"));
        held = true;
        break;
    default:
        LogPrintf(_T("WAIT_FAILED"));
        break;
    }
    return held;
}

}  // namespace

bool IsDriver_Run()
{
    LogPrintf(_T("IsDriver_Run() start"));
    const bool held = HeldElsewhere(_T("OVN_SVC_MUTEX_"));
    LogPrintf(_T("IsDriver_Run() end"));
    return held;
}

bool IsZentapInstallandRun()
{
    LogPrintf(_T("IsZentapInstallandRun() start"));
    const bool held = HeldElsewhere(_T("ZENTAP_SERVICE_MUTEX_"));
    LogPrintf(_T("IsZentapInstallandRun() end %d"), held ? 1 : 0);
    return held;
}
