#pragma once
// The request record that callers post to the still-image worker thread.
#include <windows.h>
#include <sti.h>

// Request kinds and the call each one performs on the worker thread.
enum {
    STIREQ_CREATE_INSTANCE = 0,  // StiCreateInstanceW (instance handle, out IStillImageW*)
    STIREQ_RELEASE_INSTANCE = 1, // IStillImageW::Release of the kept pointer
    STIREQ_GET_DEVICE_LIST = 2,  // GetDeviceList (out count, out list)
    STIREQ_CREATE_DEVICE = 4,    // CreateDevice (internal name, out IStiDevice*)
    STIREQ_RELEASE_DEVICE = 11,  // IStiDevice::Release
    STIREQ_LOCK_DEVICE = 12,     // LockDevice (time-out in ms)
    STIREQ_UNLOCK_DEVICE = 13,   // UnLockDevice
    STIREQ_ESCAPE = 14,          // Escape (code, in, in size, out, out size, returned length)
};

// Results of the worker that are not the still-image interface's own.
const HRESULT STIREQ_E_CANTLOADLIBRARY = (HRESULT)0x80029C4AL;
const HRESULT STIREQ_E_FUNCNOTFOUND = (HRESULT)0x8002802FL;
const HRESULT STIREQ_E_INVALIDPARAM = (HRESULT)0x80010010L;

struct tagSTIREQUEST {
    DWORD dwKind;
    IStiDevice* pDevice;   // kinds 11 to 14
    ULONG_PTR args[6];     // zero when not used; pointers travel whole
};
