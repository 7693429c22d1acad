#pragma once
// Debouncing of the 32 sensor bits: a bit is reported once it has been set
// without a break for more than its time threshold and more than its count
// threshold of readings.
#include "CritSect.h"
#include <windows.h>

class SensorChatterFilter {
public:
    SensorChatterFilter(DWORD dwTimeThreshold, DWORD dwCountThreshold);

    // The mask of the stable bits; the time is the checker's clock.
    DWORD Update(DWORD dwBits);
    DWORD Update(DWORD dwBits, DWORD dwNow);

private:
    DWORD m_firstSeen[32];
    DWORD m_count[32];
    DWORD m_timeThreshold[32];
    DWORD m_countThreshold[32];
    CCritSect m_cs;
};
