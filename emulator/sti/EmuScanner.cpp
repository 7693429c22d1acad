#include "EmuScanner.h"
#include "DeviceArrival.h"
#include "StateStoreFile.h"

const WCHAR EmuInternalName[] = L"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0000";
const WCHAR EmuLocalName[] = L"TARVO TX-K480II USB";
const WCHAR EmuVendorDescription[] = L"Tarvo Electronics Inc.";
const WCHAR EmuPortName[] = L"\\\\.\\Usbscan0";

namespace {

// The device outlives the tool's unloads of sti.dll, as hardware does: the
// library stays in the process once the device has been reached.
void PinThisModule()
{
    HMODULE self = NULL;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&PinThisModule), &self);
}

}  // namespace

namespace {

// One scanner per machine: the state lives in the file TX_EMU_STATE names
// (or the default one), shared with every other stand-in.
txemu::FileStateStore& EmuStateStore()
{
    static txemu::FileStateStore store;
    return store;
}

}  // namespace

txemu::ScannerModel& EmuScanner()
{
    static txemu::ScannerModel model(EmuStateStore());
    static bool pinned = (PinThisModule(), true);
    (void)pinned;
    // Every process that reaches the device announces its comings and
    // goings to its own windows.
    static bool watching = (EmuWatchArrivals(), true);
    (void)watching;
    return model;
}

bool EmuIsPresent()
{
    bool present = false;
    EmuScanner().WithState([&](txemu::ScannerState& s) { present = s.device.present; });
    return present;
}

std::wstring EmuStateObjectName(const wchar_t* kind)
{
    EmuScanner();
    return EmuStateStore().ObjectName(kind);
}
