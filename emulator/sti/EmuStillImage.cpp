#include "EmuStillImage.h"
#include "DeviceList.h"
#include "EmuScanner.h"
#include "EmuStiDevice.h"

#include <new>

using namespace txemu;

namespace {

// The listed devices: the scanner while it is on the bus.
DWORD ListDevices(EmuListedDevice* out)
{
    if (!EmuIsPresent())
        return 0;
    out[0] = {EmuInternalName, EmuLocalName, EmuVendorDescription, EmuLocalName, EmuPortName, L"ZdkCPL.dll"};
    return 1;
}

}  // namespace

CEmuStillImage::CEmuStillImage() = default;
CEmuStillImage::~CEmuStillImage() = default;

STDMETHODIMP CEmuStillImage::QueryInterface(REFIID riid, LPVOID* ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IStillImageW)) {
        *ppv = static_cast<IStillImageW*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CEmuStillImage::AddRef()
{
    return (ULONG)InterlockedIncrement(&m_ref);
}

STDMETHODIMP_(ULONG) CEmuStillImage::Release()
{
    LONG n = InterlockedDecrement(&m_ref);
    if (n == 0)
        delete this;
    return (ULONG)n;
}

STDMETHODIMP CEmuStillImage::Initialize(HINSTANCE, DWORD)
{
    return S_OK;
}

STDMETHODIMP CEmuStillImage::GetDeviceList(DWORD type, DWORD, DWORD* count, LPVOID* list)
{
    if (!count || !list)
        return E_INVALIDARG;
    EmuListedDevice devices[1] = {};
    DWORD n = 0;
    if (type == StiDeviceTypeDefault || type == StiDeviceTypeScanner)
        n = ListDevices(devices);
    *list = BuildDeviceList(devices, n, count);
    if (n && !*list)
        return E_OUTOFMEMORY;
    return S_OK;
}

STDMETHODIMP CEmuStillImage::GetDeviceInfo(LPWSTR name, LPVOID* info)
{
    if (!name || !info)
        return E_INVALIDARG;
    *info = nullptr;
    EmuListedDevice devices[1] = {};
    DWORD n = ListDevices(devices);
    if (n == 0 || lstrcmpiW(name, devices[0].internalName) != 0)
        return STIERR_INVALID_DEVICE_NAME;
    DWORD count;
    *info = BuildDeviceList(devices, 1, &count);
    return *info ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CEmuStillImage::CreateDevice(LPWSTR name, DWORD, PSTIDEVICE* device, LPUNKNOWN outer)
{
    HRESULT hr = S_OK;
    if (!device || !name)
        hr = E_INVALIDARG;
    else if (outer)
        hr = CLASS_E_NOAGGREGATION;
    else if (lstrcmpiW(name, EmuInternalName) != 0)
        hr = STIERR_INVALID_DEVICE_NAME;
    else if (!EmuIsPresent())
        hr = EmuDeviceGone;
    if (device)
        *device = nullptr;
    if (hr == S_OK) {
        *device = new (std::nothrow) CEmuStiDevice();
        if (!*device)
            hr = E_OUTOFMEMORY;
    }
    LogRecord rec;
    rec.kind = LogKind::CreateDevice;
    rec.result = hr;
    rec.threadId = GetCurrentThreadId();
    EmuScanner().Log(std::move(rec));
    return hr;
}

STDMETHODIMP CEmuStillImage::GetDeviceValue(LPWSTR, LPWSTR, LPDWORD, LPBYTE, LPDWORD)
{
    return STIERR_OBJECTNOTFOUND;
}

STDMETHODIMP CEmuStillImage::SetDeviceValue(LPWSTR, LPWSTR, DWORD, LPBYTE, DWORD)
{
    return E_NOTIMPL;
}

STDMETHODIMP CEmuStillImage::GetSTILaunchInformation(LPWSTR, DWORD*, LPWSTR)
{
    return STIERR_NOEVENTS;
}

STDMETHODIMP CEmuStillImage::RegisterLaunchApplication(LPWSTR, LPWSTR)
{
    return E_NOTIMPL;
}

STDMETHODIMP CEmuStillImage::UnregisterLaunchApplication(LPWSTR)
{
    return E_NOTIMPL;
}

STDMETHODIMP CEmuStillImage::EnableHwNotifications(LPCWSTR, WINBOOL)
{
    return S_OK;
}

STDMETHODIMP CEmuStillImage::GetHwNotificationState(LPCWSTR, WINBOOL* state)
{
    if (!state)
        return E_INVALIDARG;
    *state = TRUE;
    return S_OK;
}

STDMETHODIMP CEmuStillImage::RefreshDeviceBus(LPCWSTR)
{
    return S_OK;
}

STDMETHODIMP CEmuStillImage::LaunchApplicationForDevice(LPWSTR, LPWSTR, LPSTINOTIFY)
{
    return E_NOTIMPL;
}

STDMETHODIMP CEmuStillImage::SetupDeviceParameters(PSTI_DEVICE_INFORMATIONW)
{
    return E_NOTIMPL;
}

STDMETHODIMP CEmuStillImage::WriteToErrorLog(DWORD, LPCWSTR)
{
    return S_OK;
}
