/*
 * Implements the IStiDevice object that CreateDevice hands out, with a COM reference count that
 * starts at one for the caller and ends in Release. Lock and unlock go through m_lock after a
 * presence check, escapes are passed on to HandleEscape against the single scanner model, and most
 * raw I/O and notification methods answer fixed codes. Each lock, unlock and final release leaves
 * a log record with the calling thread's id.
 */
#include "EmuStiDevice.h"
#include "DeviceListScript.h"
#include "EmuScanner.h"
#include "EscapeHandler.h"

using namespace txemu;

CEmuStiDevice::CEmuStiDevice() = default;

// A device object released while locked gives the lock up with it.
CEmuStiDevice::~CEmuStiDevice() = default;

// kind arrives as an int, so callers cast their LogKind; the record carries value and result and
// goes to the scanner model's Log.
void CEmuStiDevice::LogEvent(int kind, DWORD value, HRESULT hr)
{
    LogRecord rec;
    rec.kind = (LogKind)kind;
    rec.value = value;
    rec.result = hr;
    rec.threadId = GetCurrentThreadId();
    EmuScanner().Log(std::move(rec));
}

STDMETHODIMP CEmuStiDevice::QueryInterface(REFIID riid, LPVOID* ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IStiDevice)) {
        *ppv = static_cast<IStiDevice*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CEmuStiDevice::AddRef()
{
    // Interlocked so threads can share one object; a new object already holds the caller's
    // reference from m_ref's initial 1.
    return (ULONG)InterlockedIncrement(&m_ref);
}

STDMETHODIMP_(ULONG) CEmuStiDevice::Release()
{
    LONG n = InterlockedDecrement(&m_ref);
    if (n == 0) {
        // Logged before delete because LogEvent is a member and cannot run once the object is
        // gone; n reaches 0 only once.
        LogEvent((int)LogKind::ReleaseDevice, 0, S_OK);
        delete this;
    }
    return (ULONG)n;
}

STDMETHODIMP CEmuStiDevice::Initialize(HINSTANCE, LPCWSTR, DWORD, DWORD)
{
    return S_OK;
}

STDMETHODIMP CEmuStiDevice::GetCapabilities(PSTI_DEV_CAPS caps)
{
    if (!caps)
        return E_POINTER;
    // Only these two flags are set; other fields of caps are left as the caller passed them.
    caps->dwGeneric = STI_GENCAP_NOTIFICATIONS | STI_GENCAP_POLLING_NEEDED;
    return S_OK;
}

STDMETHODIMP CEmuStiDevice::GetStatus(PSTI_DEVICE_STATUS)
{
    return E_NOTIMPL;
}

STDMETHODIMP CEmuStiDevice::DeviceReset()
{
    // Nothing in the model is reset; presence alone picks the result.
    return EmuIsPresent() ? S_OK : EmuDeviceGone;
}

STDMETHODIMP CEmuStiDevice::Diagnostic(LPSTI_DIAG)
{
    return E_NOTIMPL;
}

STDMETHODIMP CEmuStiDevice::Escape(STI_RAW_CONTROL_CODE code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                                   LPDWORD actual)
{
    return HandleEscape(EmuScanner(), code, in, inSize, out, outSize, actual);
}

STDMETHODIMP CEmuStiDevice::GetLastError(LPDWORD error)
{
    if (!error)
        return E_POINTER;
    *error = 0;
    return S_OK;
}

STDMETHODIMP CEmuStiDevice::LockDevice(DWORD timeout)
{
    HRESULT hr = S_OK;
    // Absence is tested first, so a device off the bus reports EmuDeviceGone even when
    // EmuBusLockFails would also hold; m_lock is touched only when both checks pass.
    if (!EmuIsPresent())
        hr = EmuDeviceGone;
    else if (EmuBusLockFails())
        hr = STIERR_DEVICE_LOCKED;
    else
        hr = m_lock.Acquire(timeout);
    // Every outcome is logged, with the requested timeout as the value.
    LogEvent((int)LogKind::Lock, timeout, hr);
    return hr;
}

STDMETHODIMP CEmuStiDevice::UnLockDevice()
{
    // No presence check here, so a lock can be given back after the device has left the bus.
    const HRESULT hr = m_lock.Release() ? S_OK : STIERR_NEEDS_LOCK;
    LogEvent((int)LogKind::Unlock, 0, hr);
    return hr;
}

STDMETHODIMP CEmuStiDevice::RawReadData(LPVOID, LPDWORD, LPOVERLAPPED)
{
    return E_NOTIMPL;
}

STDMETHODIMP CEmuStiDevice::RawWriteData(LPVOID, DWORD, LPOVERLAPPED)
{
    return E_NOTIMPL;
}

STDMETHODIMP CEmuStiDevice::RawReadCommand(LPVOID, LPDWORD, LPOVERLAPPED)
{
    return E_NOTIMPL;
}

STDMETHODIMP CEmuStiDevice::RawWriteCommand(LPVOID, DWORD, LPOVERLAPPED)
{
    return E_NOTIMPL;
}

STDMETHODIMP CEmuStiDevice::Subscribe(LPSTISUBSCRIBE)
{
    return E_NOTIMPL;
}

STDMETHODIMP CEmuStiDevice::GetLastNotificationData(LPSTINOTIFY)
{
    // No notification is ever queued, so there is never data to return.
    return STIERR_NOEVENTS;
}

STDMETHODIMP CEmuStiDevice::UnSubscribe()
{
    return E_NOTIMPL;
}

STDMETHODIMP CEmuStiDevice::GetLastErrorInfo(STI_ERROR_INFO*)
{
    return E_NOTIMPL;
}
