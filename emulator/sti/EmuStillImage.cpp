/*
 * Implements IStillImageW: lists the devices that EmuBusDevices returns, turns them into platform
 * device-information blocks with BuildDeviceList, and opens a listed name as a new CEmuStiDevice.
 * Each listed name opens onto the same scanner model, and CreateDevice logs the matched list index
 * together with its result. The launch, value and registration methods return fixed codes and keep
 * no state.
 */
#include "EmuStillImage.h"
#include "DeviceList.h"
#include "DeviceListScript.h"
#include "EmuScanner.h"
#include "EmuStiDevice.h"

#include <new>
#include <vector>

using namespace txemu;

namespace {

// The bus's devices as the platform lists them; the strings stay in `bus`.
std::vector<EmuListedDevice> ListDevices(const std::vector<EmuBusDevice>& bus)
{
    // Each entry points into the strings of `bus`, so the result must not outlive it; the vendor,
    // port and "ZdkCPL.dll" are the same for every entry, and the local name fills two fields.
    std::vector<EmuListedDevice> out;
    for (const EmuBusDevice& d : bus) {
        out.push_back({d.internalName.c_str(), d.localName.c_str(), EmuVendorDescription, d.localName.c_str(),
                       EmuPortName, L"ZdkCPL.dll"});
    }
    return out;
}

// What CreateDevice answers for a device the bus lists but will not open.
const HRESULT EmuCreateRefused = HRESULT_FROM_WIN32(ERROR_OPEN_FAILED);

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
    // Unlike the device object, the final release here writes no log record.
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
    // Runs on every call that passes the argument check and before the type filter, so a request
    // for another device type still reaches it.
    EmuBusCountListing();
    std::vector<EmuBusDevice> bus;
    // Any other type leaves the list empty; for example a camera request yields zero devices and
    // S_OK, even if BuildDeviceList returns null.
    if (type == StiDeviceTypeDefault || type == StiDeviceTypeScanner)
        bus = EmuBusDevices();
    std::vector<EmuListedDevice> devices = ListDevices(bus);
    *list = BuildDeviceList(devices.data(), (DWORD)devices.size(), count);
    // A null list is treated as out of memory only when there were devices to build.
    if (!devices.empty() && !*list)
        return E_OUTOFMEMORY;
    return S_OK;
}

STDMETHODIMP CEmuStillImage::GetDeviceInfo(LPWSTR name, LPVOID* info)
{
    if (!name || !info)
        return E_INVALIDARG;
    *info = nullptr;
    std::vector<EmuBusDevice> bus = EmuBusDevices();
    // A negative index means the name is not on the current list.
    int index = EmuBusFind(bus, name);
    if (index < 0)
        return STIERR_INVALID_DEVICE_NAME;
    std::vector<EmuListedDevice> devices = ListDevices(bus);
    DWORD count;
    *info = BuildDeviceList(&devices[(size_t)index], 1, &count);
    return *info ? S_OK : E_OUTOFMEMORY;
}

// Every listed device opens onto the one device model; the log names the
// device by its place in the list.
STDMETHODIMP CEmuStillImage::CreateDevice(LPWSTR name, DWORD, PSTIDEVICE* device, LPUNKNOWN outer)
{
    // Checks run in order: null arguments, aggregation, then name lookup, so the first failure
    // decides the result.
    HRESULT hr = S_OK;
    int index = -1;
    if (!device || !name) {
        hr = E_INVALIDARG;
    } else if (outer) {
        hr = CLASS_E_NOAGGREGATION;
    } else {
        std::vector<EmuBusDevice> bus = EmuBusDevices();
        index = EmuBusFind(bus, name);
        if (index < 0)
            hr = EmuIsPresent() ? STIERR_INVALID_DEVICE_NAME : EmuDeviceGone;
        else if (bus[(size_t)index].createFails)
            hr = EmuCreateRefused;
    }
    // Cleared on every path that has a pointer, so a failed call leaves the caller with null.
    if (device)
        *device = nullptr;
    if (hr == S_OK) {
        *device = new (std::nothrow) CEmuStiDevice();
        if (!*device)
            hr = E_OUTOFMEMORY;
    }
    LogRecord rec;
    rec.kind = LogKind::CreateDevice;
    // Logged even for rejected arguments; for example a non-null outer leaves index at -1, so the
    // value becomes 0xFFFFFFFF and the result CLASS_E_NOAGGREGATION.
    rec.value = index < 0 ? 0xFFFFFFFFu : (uint32_t)index;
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
