#pragma once
// The factory tool's ten status indicators: which bit of the sensor status
// word each shows, and its pictures for a set and a clear bit.
#include <windows.h>

struct FactoryIndicator {
    DWORD dwBit;
    int nControlId;
    int nSetBitmap;
    int nClearBitmap;
};

enum : DWORD {
    FactoryStartApplicationBit = 0x00400000u,  // bit 22: start the selected application
};

// The ten indicators in the order of the word's bits shown.
const FactoryIndicator* GetFactoryIndicators(size_t* pnCount);
// The picture of one indicator for this word.
int FactoryIndicatorBitmap(const FactoryIndicator& indicator, DWORD dwWord);
