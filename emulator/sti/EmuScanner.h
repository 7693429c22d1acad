#pragma once
// The one device behind this stand-in, with its identity on the still-image
// bus.
#include "ScannerModel.h"

#include <windows.h>

#include <string>

txemu::ScannerModel& EmuScanner();

// Names of the device in the still-image device list.
extern const WCHAR EmuInternalName[];
extern const WCHAR EmuLocalName[];
extern const WCHAR EmuVendorDescription[];
extern const WCHAR EmuPortName[];

bool EmuIsPresent();

// The name of a named kernel object of this kind that every process using
// this device meets (txemu::StateObjectName of its state file).
std::wstring EmuStateObjectName(const wchar_t* kind);

// HRESULT of every call to a device that has left the bus.
const HRESULT EmuDeviceGone = HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
