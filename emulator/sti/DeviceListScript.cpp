/*
 * Keeps the still-image bus script in the shared scanner state and reads it back as wide-string
 * device entries. Each call goes through EmuScanner().WithState, so each read or change is one
 * step on the shared state. Names are stored there as UTF-8 and converted on the way in and out.
 * The bus is either scripted, listing exactly the stored devices, or unscripted, listing one
 * scanner whose local name is chosen when it is read. EmuBusDevices copies the fields out first
 * and converts them after the state is let go.
 */
#include "DeviceListScript.h"
#include "EmuScanner.h"

#include <string>

namespace {

std::string ToUtf8(const WCHAR* text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // n counts the terminator, so an empty string or a failed conversion (n 0 or 1) gives an empty
    // result.
    if (n <= 1)
        return std::string();
    std::string out((size_t)n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
    // Drops the terminator that the conversion wrote into the last byte.
    out.resize((size_t)n - 1);
    return out;
}

std::wstring FromUtf8(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0);
    std::wstring out((size_t)(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), &out[0], n);
    return out;
}

}  // namespace

void EmuBusClear()
{
    EmuScanner().WithState([](txemu::ScannerState& s) {
        s.device.bus.scripted = true;
        s.device.bus.listed.clear();
    });
}

void EmuBusListScanner()
{
    EmuScanner().WithState([](txemu::ScannerState& s) {
        s.device.bus.scripted = false;
        s.device.bus.listed.clear();
    });
}

bool EmuBusAdd(const WCHAR* internalName, const WCHAR* localName, bool createFails)
{
    if (!internalName || !*internalName || !localName)
        return false;
    // The name must fit the record's fixed field with its terminator, so a name of exactly
    // STI_MAX_INTERNAL_NAME_LENGTH characters is refused.
    if (wcsnlen(internalName, STI_MAX_INTERNAL_NAME_LENGTH) >= STI_MAX_INTERNAL_NAME_LENGTH)
        return false;
    txemu::ListedDevice d;
    d.internalName = ToUtf8(internalName);
    d.localName = ToUtf8(localName);
    d.createFails = createFails;
    bool added = false;
    EmuScanner().WithState([&](txemu::ScannerState& s) {
        txemu::BusState& bus = s.device.bus;
        // The first device added to an unscripted bus replaces the lone scanner's entry instead of
        // following it.
        if (!bus.scripted) {
            bus.scripted = true;
            bus.listed.clear();
        }
        // A full list refuses the device and leaves added false.
        if (bus.listed.size() >= txemu::MaxListedDevices)
            return;
        bus.listed.push_back(d);
        added = true;
    });
    return added;
}

std::vector<EmuBusDevice> EmuBusDevices()
{
    bool present = false, scripted = false;
    std::string shared;
    std::vector<txemu::ListedDevice> listed;
    EmuScanner().WithState([&](txemu::ScannerState& s) {
        present = s.device.present;
        shared = s.device.bus.localName;
        scripted = s.device.bus.scripted;
        listed = s.device.bus.listed;
    });
    // Off the bus, nothing is listed, whether scripted or not.
    if (!present)
        return {};
    if (scripted) {
        std::vector<EmuBusDevice> devices;
        for (const txemu::ListedDevice& l : listed)
            devices.push_back({FromUtf8(l.internalName), FromUtf8(l.localName), l.createFails});
        return devices;
    }
    EmuBusDevice scanner;
    scanner.internalName = EmuInternalName;
    scanner.localName = EmuLocalName;
    // Another model: the name in the shared state (EmuSetLocalName, emuctl
    // model), else TX_EMU_LOCAL_NAME of this process.
    WCHAR name[STI_MAX_INTERNAL_NAME_LENGTH];
    DWORD n = GetEnvironmentVariableW(L"TX_EMU_LOCAL_NAME", name, STI_MAX_INTERNAL_NAME_LENGTH);
    // A result equal to or above the buffer size means the value did not fit, so a too-long value
    // is ignored and the default name stays.
    if (n > 0 && n < STI_MAX_INTERNAL_NAME_LENGTH)
        scanner.localName = name;
    // The shared name, read in the ANSI code page, overrides the environment value; if the
    // conversion fails, the earlier choice stays.
    if (!shared.empty() && MultiByteToWideChar(CP_ACP, 0, shared.c_str(), -1, name, STI_MAX_INTERNAL_NAME_LENGTH) > 0)
        scanner.localName = name;
    return {scanner};
}

int EmuBusFind(const std::vector<EmuBusDevice>& devices, const WCHAR* internalName)
{
    if (!internalName)
        return -1;
    for (size_t i = 0; i < devices.size(); ++i) {
        // Internal names compare case-insensitively, and the first match wins.
        if (lstrcmpiW(devices[i].internalName.c_str(), internalName) == 0)
            return (int)i;
    }
    return -1;
}

void EmuBusCountListing()
{
    EmuScanner().WithState([](txemu::ScannerState& s) { ++s.device.bus.listings; });
}

unsigned long EmuBusListingCount()
{
    unsigned long n = 0;
    EmuScanner().WithState([&](txemu::ScannerState& s) { n = s.device.bus.listings; });
    return n;
}

void EmuBusSetInterfaceTypeFails(bool fails)
{
    EmuScanner().WithState([&](txemu::ScannerState& s) { s.device.bus.interfaceTypeFails = fails; });
}

void EmuBusSetLockFails(bool fails)
{
    EmuScanner().WithState([&](txemu::ScannerState& s) { s.device.bus.lockFails = fails; });
}

bool EmuBusLockFails()
{
    bool fails = false;
    EmuScanner().WithState([&](txemu::ScannerState& s) { fails = s.device.bus.lockFails; });
    return fails;
}
