#pragma once
// Constants of the one scanner model this build of the property page serves.
#include <windows.h>

struct ModelTraits {
    DWORD dwStandardLength;    // µm, radio 1001
    DWORD dwLongLength;        // µm, radio 1003
    DWORD dwExtraLongLength;   // µm, radio 1008 (firmware "0.01" and later)
    DWORD dwOffTimerValue;     // ms, auto-off time while box 1018 is checked
    BOOL bCardSlot;            // counts leave out the card-slot pages
    LPCWSTR pszMutexName;
    LPCWSTR pszModelName;
    LPCWSTR pszCaption;
};

const ModelTraits& GetModelTraits();
