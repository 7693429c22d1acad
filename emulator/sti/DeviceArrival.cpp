// The presence of the device is watched while anybody is registered: a
// restart or reselect takes it off the bus and the model brings it back
// after its restart time, whoever looks.
#include "DeviceArrival.h"
#include "EmuScanner.h"
#include "UsbIds.h"

#include <dbt.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

const GUID kStillImageClass = {0x6BDD1FC6, 0x810F, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};
const DWORD kPollMs = 100;

struct Registration {
    UINT_PTR id;
    HWND hWnd;
};

std::mutex g_lock;
std::vector<Registration> g_registrations;
UINT_PTR g_nextId = 1;
bool g_watching = false;
WORD g_vendorId = UsbIds::VendorTarvo;
WORD g_productId = UsbIds::ProductTxK480II;
bool g_lowerCase = false;  // Windows gives some hubs' names in lower case

void Announce(WPARAM event)
{
    std::vector<HWND> windows;
    char name[160];
    {
        std::lock_guard<std::mutex> hold(g_lock);
        for (const Registration& r : g_registrations)
            windows.push_back(r.hWnd);
        snprintf(name, sizeof name,
                 g_lowerCase ? "\\\\?\\usb#vid_%04x&pid_%04x#0000#{6bdd1fc6-810f-11d0-bec7-08002be2092f}"
                             : "\\\\?\\USB#VID_%04X&PID_%04X#0000#{6bdd1fc6-810f-11d0-bec7-08002be2092f}",
                 g_vendorId, g_productId);
    }
    // The record carries the name past the end of its declared one-char array.
    const size_t nameOffset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name);
    alignas(DEV_BROADCAST_DEVICEINTERFACE_A) BYTE rec[sizeof(DEV_BROADCAST_DEVICEINTERFACE_A) + sizeof name];
    std::memset(rec, 0, sizeof rec);
    DEV_BROADCAST_DEVICEINTERFACE_A header = {};
    header.dbcc_size = (DWORD)(nameOffset + std::strlen(name) + 1);
    header.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    header.dbcc_classguid = kStillImageClass;
    std::memcpy(rec, &header, nameOffset);
    std::memcpy(rec + nameOffset, name, std::strlen(name) + 1);
    for (HWND h : windows) {
        DWORD_PTR result = 0;
        // A window that stopped pumping must not stall the device.
        SendMessageTimeoutA(h, WM_DEVICECHANGE, event, (LPARAM)&rec, SMTO_ABORTIFHUNG, 5000, &result);
    }
}

DWORD WINAPI Watch(LPVOID)
{
    bool present = EmuIsPresent();
    for (;;) {
        Sleep(kPollMs);
        {
            std::lock_guard<std::mutex> hold(g_lock);
            if (g_registrations.empty()) {
                g_watching = false;
                return 0;
            }
        }
        const bool now = EmuIsPresent();
        if (now != present) {
            present = now;
            Announce(now ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE);
        }
    }
}

void PinThisModule()
{
    HMODULE self = NULL;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&PinThisModule), &self);
}

}  // namespace

void EmuArrivalReset()
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_vendorId = UsbIds::VendorTarvo;
    g_productId = UsbIds::ProductTxK480II;
    g_lowerCase = false;
}

extern "C" {

HANDLE WINAPI EmuRegisterDeviceNotification(HANDLE hRecipient, LPVOID pFilter, DWORD dwFlags)
{
    const DEV_BROADCAST_DEVICEINTERFACE_A* f = static_cast<const DEV_BROADCAST_DEVICEINTERFACE_A*>(pFilter);
    const bool allClasses = (dwFlags & DEVICE_NOTIFY_ALL_INTERFACE_CLASSES) != 0;
    if (!hRecipient || !IsWindow((HWND)hRecipient) || (dwFlags & DEVICE_NOTIFY_SERVICE_HANDLE) || !f ||
        f->dbcc_size < offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) ||
        f->dbcc_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
        (!allClasses && !IsEqualGUID(f->dbcc_classguid, kStillImageClass))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return NULL;
    }
    PinThisModule();
    std::lock_guard<std::mutex> hold(g_lock);
    const UINT_PTR id = g_nextId++;
    g_registrations.push_back({id, (HWND)hRecipient});
    if (!g_watching) {
        HANDLE h = CreateThread(NULL, 0, Watch, NULL, 0, NULL);
        if (!h) {
            g_registrations.pop_back();
            return NULL;
        }
        CloseHandle(h);
        g_watching = true;
    }
    return (HANDLE)id;
}

BOOL WINAPI EmuUnregisterDeviceNotification(HANDLE hNotify)
{
    std::lock_guard<std::mutex> hold(g_lock);
    for (auto it = g_registrations.begin(); it != g_registrations.end(); ++it) {
        if (it->id == (UINT_PTR)hNotify) {
            g_registrations.erase(it);
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

DWORD __cdecl EmuGetDeviceNotificationCount(void)
{
    std::lock_guard<std::mutex> hold(g_lock);
    return (DWORD)g_registrations.size();
}

void __cdecl EmuSetUsbIds(WORD wVendorId, WORD wProductId)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_vendorId = wVendorId;
    g_productId = wProductId;
}

void __cdecl EmuSetArrivalNameLowerCase(BOOL lowerCase)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_lowerCase = lowerCase != FALSE;
}

}  // extern "C"
