// Each process watches the shared state's count of comings and goings, so
// a device taken off the bus by another process (emuctl, a test) or by its
// own restart is announced here too; a removal and return quicker than one
// look are both announced, in order.
#include "DeviceArrival.h"
#include "EmuControlExports.h"
#include "EmuScanner.h"

#include <dbt.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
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

struct BusLook {
    bool present = true;
    uint32_t changes = 0;
    std::string name;  // the interface name an announcement carries now
};

BusLook Look()
{
    BusLook look;
    EmuScanner().WithState([&](txemu::ScannerState& s) {
        const txemu::BusState& bus = s.device.bus;
        char name[160];
        snprintf(name, sizeof name,
                 bus.lowerCaseName ? "\\\\?\\usb#vid_%04x&pid_%04x#0000#{6bdd1fc6-810f-11d0-bec7-08002be2092f}"
                                   : "\\\\?\\USB#VID_%04X&PID_%04X#0000#{6bdd1fc6-810f-11d0-bec7-08002be2092f}",
                 bus.vendorId, bus.productId);
        look.present = s.device.present;
        look.changes = bus.presenceChanges;
        look.name = name;
    });
    return look;
}

BOOL CALLBACK AddOwnTopLevel(HWND hWnd, LPARAM lParam)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(hWnd, &pid);
    if (pid == GetCurrentProcessId())
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hWnd);
    return TRUE;
}

void Announce(WPARAM event, const std::string& name)
{
    std::vector<HWND> windows;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        for (const Registration& r : g_registrations)
            windows.push_back(r.hWnd);
    }
    std::vector<HWND> topLevel;
    EnumWindows(AddOwnTopLevel, (LPARAM)&topLevel);
    for (HWND h : topLevel) {
        if (std::find(windows.begin(), windows.end(), h) == windows.end())
            windows.push_back(h);
    }
    // The record carries the name past the end of its declared one-char array.
    const size_t nameOffset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name);
    std::vector<BYTE> storage(sizeof(DEV_BROADCAST_DEVICEINTERFACE_A) + name.size() + 8);
    BYTE* rec = storage.data();
    DEV_BROADCAST_DEVICEINTERFACE_A header = {};
    header.dbcc_size = (DWORD)(nameOffset + name.size() + 1);
    header.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    header.dbcc_classguid = kStillImageClass;
    std::memcpy(rec, &header, nameOffset);
    std::memcpy(rec + nameOffset, name.c_str(), name.size() + 1);
    for (HWND h : windows) {
        DWORD_PTR result = 0;
        // A window that stopped pumping must not stall the device.
        SendMessageTimeoutA(h, WM_DEVICECHANGE, event, (LPARAM)rec, SMTO_ABORTIFHUNG, 5000, &result);
    }
}

DWORD WINAPI Watch(LPVOID)
{
    BusLook seen = Look();
    for (;;) {
        Sleep(kPollMs);
        const BusLook now = Look();
        if (now.changes == seen.changes)
            continue;
        // A count that went back belongs to a state made anew: nothing moved.
        // TX_EMU_QUIET_BUS set in this process: a system that announces
        // nothing, as wine does for a device of its own.
        if (now.changes > seen.changes && !GetEnvironmentVariableA("TX_EMU_QUIET_BUS", nullptr, 0)) {
            // An even number of changes since the last look: it went and came
            // back (or came and went) in between.
            if (now.present == seen.present)
                Announce(now.present ? DBT_DEVICEREMOVECOMPLETE : DBT_DEVICEARRIVAL, now.name);
            Announce(now.present ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE, now.name);
        }
        seen = now;
    }
}

}  // namespace

void EmuWatchArrivals()
{
    static std::once_flag started;
    std::call_once(started, [] {
        HANDLE h = CreateThread(NULL, 0, Watch, NULL, 0, NULL);
        if (h)
            CloseHandle(h);
    });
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
    EmuScanner();  // starts the watch
    std::lock_guard<std::mutex> hold(g_lock);
    const UINT_PTR id = g_nextId++;
    g_registrations.push_back({id, (HWND)hRecipient});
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
    EmuScanner().WithState([&](txemu::ScannerState& s) {
        s.device.bus.vendorId = wVendorId;
        s.device.bus.productId = wProductId;
    });
}

void __cdecl EmuSetArrivalNameLowerCase(BOOL lowerCase)
{
    EmuScanner().WithState([&](txemu::ScannerState& s) { s.device.bus.lowerCaseName = lowerCase != FALSE; });
}

}  // extern "C"
