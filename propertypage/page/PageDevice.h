#pragma once
// The still-image object and device of the page: opened when the page
// initialises, closed when it is destroyed. The one-touch component stays
// suspended (and the model's mutex held, Windows 2000 only) from a
// successful suspend until the close, whatever failed after it.
#include <windows.h>
#include <sti.h>

// Creates the still-image object, suspends the one-touch component, opens
// and prepares the device and leaves it open (not locked) for the page
// operations; every failure is logged. FALSE when the page has no device.
BOOL OpenPageDevice(HWND hPage, PSTI_DEVICE_INFORMATIONW psdi);
void ClosePageDevice();
BOOL HasStillImage();
