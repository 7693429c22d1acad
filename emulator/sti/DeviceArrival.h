#pragma once
// Arrival and removal of the emulated scanner, announced as the system does
// to the windows that registered for still-image device interfaces. Wine
// announces nothing for a device that exists only in this stand-in, so the
// tool reaches these through its device-notification seam; the calls have
// the shape of RegisterDeviceNotificationA and UnregisterDeviceNotification.
#include <windows.h>

// The announced name back to its defaults (EmuReset).
void EmuArrivalReset();

extern "C" {
// Window recipients only (DEVICE_NOTIFY_WINDOW_HANDLE) and a device-interface
// filter of the still-image class (or DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
// null with ERROR_INVALID_PARAMETER otherwise.
HANDLE WINAPI EmuRegisterDeviceNotification(HANDLE hRecipient, LPVOID pFilter, DWORD dwFlags);
BOOL WINAPI EmuUnregisterDeviceNotification(HANDLE hNotify);
// Registrations still open.
DWORD __cdecl EmuGetDeviceNotificationCount(void);
// USB ids in the interface name of the announcements.
void __cdecl EmuSetUsbIds(WORD wVendorId, WORD wProductId);
// The interface name in lower case ("\\?\usb#vid_1a2b&pid_3c4d#...").
void __cdecl EmuSetArrivalNameLowerCase(BOOL lowerCase);
}
