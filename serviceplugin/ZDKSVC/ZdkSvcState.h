#pragma once
#include <windows.h>

// Set when this process's DeviceArrival marked the device seen.
extern volatile LONG g_bSetDeviceSeen;
