#pragma once
// Arrival and removal of the emulated scanner, announced as the system
// announces a device interface: WM_DEVICECHANGE with DBT_DEVICEARRIVAL or
// DBT_DEVICEREMOVECOMPLETE and a DEV_BROADCAST_DEVICEINTERFACE naming the
// scanner's still-image interface. Wine announces nothing for a device that
// exists only in this stand-in, so every process that uses the stand-in
// watches the shared device state and announces each coming and going,
// whichever process caused it, to its own top-level windows (where a window
// registered with user32's RegisterDeviceNotification sees it) and to the
// windows registered through the calls below (the shape of
// RegisterDeviceNotificationA and UnregisterDeviceNotification), which may
// be child windows.
#include <windows.h>

// Starts this process's watch of the device's presence (once).
void EmuWatchArrivals();

extern "C" {
// Window recipients only (DEVICE_NOTIFY_WINDOW_HANDLE) and a device-interface
// filter of the still-image class (or DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
// null with ERROR_INVALID_PARAMETER otherwise.
HANDLE WINAPI EmuRegisterDeviceNotification(HANDLE hRecipient, LPVOID pFilter, DWORD dwFlags);
BOOL WINAPI EmuUnregisterDeviceNotification(HANDLE hNotify);
}
