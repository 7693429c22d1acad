#pragma once
// The driver's escape codes, run against the device model: 1 executes a
// command block in either record form, 2 and 0x8001 answer a word, 3 takes
// one. Every call is logged.
#include "ScannerModel.h"

#include <windows.h>

HRESULT HandleEscape(txemu::ScannerModel& scanner, DWORD code, void* in, DWORD inSize, void* out,
                     DWORD outSize, DWORD* actual);
