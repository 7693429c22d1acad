#pragma once
// The still-image bus as tests script it: which devices GetDeviceList names,
// in which order, which of them CreateDevice refuses, and whether the
// driver answers its interface type. Without a script the bus holds the one
// emulated scanner. Every device listed opens onto the same device model.
// The unscripted scanner's local name comes from the shared device state
// (EmuSetLocalName) or TX_EMU_LOCAL_NAME when set. The script, the listing
// count and the interface-type and lock faults live in the shared device
// state, so any process scripts the bus every process lists, and a reset of
// the device clears them all.
#include "DeviceList.h"

#include <string>
#include <vector>

struct EmuBusDevice {
    std::wstring internalName;
    std::wstring localName;
    bool createFails = false;
};

// Scripts an empty bus.
void EmuBusClear();
// Back to the unscripted bus: the one emulated scanner.
void EmuBusListScanner();
// Appends a device; the first call on an unscripted bus replaces the
// emulated scanner's entry. False for a missing or too long name, or a list
// already full.
bool EmuBusAdd(const WCHAR* internalName, const WCHAR* localName, bool createFails);

// The devices listed now (none while the scanner is off the bus).
std::vector<EmuBusDevice> EmuBusDevices();
// Index of the listed device with this internal name (case-insensitive), or
// -1.
int EmuBusFind(const std::vector<EmuBusDevice>& devices, const WCHAR* internalName);

// Counts GetDeviceList calls since the last reset, of every process.
void EmuBusCountListing();
unsigned long EmuBusListingCount();

void EmuBusSetInterfaceTypeFails(bool fails);

// LockDevice fails at once, as when another program holds the device for
// longer than the caller waits.
void EmuBusSetLockFails(bool fails);
bool EmuBusLockFails();
