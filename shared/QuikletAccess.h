#pragma once
// The exchange with the maker's one-touch component (DriverToQuiklet.dll),
// which watches the scanner on Windows 2000: a program that wants the
// scanner for itself suspends it and takes the model's mutex, and at the end
// releases the mutex and resumes it.
#include "SharedText.h"

enum {
    QUIKLET_SUSPEND = 0,
    QUIKLET_RESUME = 1,
};

// Calls the component's export "DriverToQuiklet3", else "DriverToQuiklet",
// with the model name (8-bit text in both builds) and the flag; the DLL is
// loaded for this call only. A missing DLL or export counts as success.
BOOL CallDriverToQuiklet(const char* pszModelName, int nFlag);

// Windows 2000 only, and only with a model name: calls the component, then
// on success takes (QUIKLET_SUSPEND) or releases (QUIKLET_RESUME) the device
// mutex. FALSE only when the component refused; the mutex is then left as it
// was. A mutex that someone else holds is not reported.
BOOL AccessToQuiklet(LPCSFSTR pszMutexName, const char* pszModelName, int nFlag);
