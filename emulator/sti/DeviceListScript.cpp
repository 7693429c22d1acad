#include "DeviceListScript.h"
#include "EmuScanner.h"

#include <mutex>
#include <string>

namespace {

struct Bus {
    std::mutex lock;
    bool scripted = false;
    std::vector<EmuBusDevice> devices;
    unsigned long listings = 0;
    bool interfaceTypeFails = false;
    bool lockFails = false;
};

// Never destroyed: the worker threads of a process may still list devices
// while it ends.
Bus& TheBus()
{
    static Bus* bus = new Bus;
    return *bus;
}

}  // namespace

void EmuBusReset()
{
    Bus& b = TheBus();
    std::lock_guard<std::mutex> g(b.lock);
    b.scripted = false;
    b.devices.clear();
    b.listings = 0;
    b.interfaceTypeFails = false;
    b.lockFails = false;
}

void EmuBusClear()
{
    Bus& b = TheBus();
    std::lock_guard<std::mutex> g(b.lock);
    b.scripted = true;
    b.devices.clear();
}

bool EmuBusAdd(const WCHAR* internalName, const WCHAR* localName, bool createFails)
{
    if (!internalName || !*internalName || !localName)
        return false;
    if (wcsnlen(internalName, STI_MAX_INTERNAL_NAME_LENGTH) >= STI_MAX_INTERNAL_NAME_LENGTH)
        return false;
    EmuBusDevice d;
    d.internalName = internalName;
    d.localName = localName;
    d.createFails = createFails;
    Bus& b = TheBus();
    std::lock_guard<std::mutex> g(b.lock);
    if (!b.scripted) {
        b.scripted = true;
        b.devices.clear();
    }
    b.devices.push_back(d);
    return true;
}

std::vector<EmuBusDevice> EmuBusDevices()
{
    bool present = false;
    std::string shared;
    EmuScanner().WithState([&](txemu::ScannerState& s) {
        present = s.device.present;
        shared = s.device.bus.localName;
    });
    if (!present)
        return {};
    Bus& b = TheBus();
    std::lock_guard<std::mutex> g(b.lock);
    if (b.scripted)
        return b.devices;
    EmuBusDevice scanner;
    scanner.internalName = EmuInternalName;
    scanner.localName = EmuLocalName;
    // Another model: the name in the shared state (EmuSetLocalName, emuctl
    // model), else TX_EMU_LOCAL_NAME of this process.
    WCHAR name[STI_MAX_INTERNAL_NAME_LENGTH];
    DWORD n = GetEnvironmentVariableW(L"TX_EMU_LOCAL_NAME", name, STI_MAX_INTERNAL_NAME_LENGTH);
    if (n > 0 && n < STI_MAX_INTERNAL_NAME_LENGTH)
        scanner.localName = name;
    if (!shared.empty() && MultiByteToWideChar(CP_ACP, 0, shared.c_str(), -1, name, STI_MAX_INTERNAL_NAME_LENGTH) > 0)
        scanner.localName = name;
    return {scanner};
}

int EmuBusFind(const std::vector<EmuBusDevice>& devices, const WCHAR* internalName)
{
    if (!internalName)
        return -1;
    for (size_t i = 0; i < devices.size(); ++i) {
        if (lstrcmpiW(devices[i].internalName.c_str(), internalName) == 0)
            return (int)i;
    }
    return -1;
}

void EmuBusCountListing()
{
    Bus& b = TheBus();
    std::lock_guard<std::mutex> g(b.lock);
    ++b.listings;
}

unsigned long EmuBusListingCount()
{
    Bus& b = TheBus();
    std::lock_guard<std::mutex> g(b.lock);
    return b.listings;
}

void EmuBusSetInterfaceTypeFails(bool fails)
{
    Bus& b = TheBus();
    std::lock_guard<std::mutex> g(b.lock);
    b.interfaceTypeFails = fails;
}

bool EmuBusInterfaceTypeFails()
{
    Bus& b = TheBus();
    std::lock_guard<std::mutex> g(b.lock);
    return b.interfaceTypeFails;
}

void EmuBusSetLockFails(bool fails)
{
    Bus& b = TheBus();
    std::lock_guard<std::mutex> g(b.lock);
    b.lockFails = fails;
}

bool EmuBusLockFails()
{
    Bus& b = TheBus();
    std::lock_guard<std::mutex> g(b.lock);
    return b.lockFails;
}
