#pragma once
// The device list of IStillImageW::GetDeviceList: one LocalAlloc block of
// STI_DEVICE_INFORMATIONW records followed by their strings, which the
// caller frees with LocalFree as it does the platform's.
#include <windows.h>
#include <sti.h>

struct EmuListedDevice {
    const WCHAR* internalName;
    const WCHAR* localName;
    const WCHAR* vendor;
    const WCHAR* description;
    const WCHAR* port;
    const WCHAR* propProvider;
};

// Null (and *count 0) for an empty list or when memory runs out.
void* BuildDeviceList(const EmuListedDevice* devices, DWORD n, DWORD* count);
