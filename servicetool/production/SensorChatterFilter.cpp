/*
 * Keeps, for each bit, when its current unbroken run began and how many readings it has lasted; a
 * cleared bit resets both. Update reports the bits whose run has passed both thresholds.
 */
#include "SensorChatterFilter.h"
#include "CheckerClock.h"

SensorChatterFilter::SensorChatterFilter(DWORD dwTimeThreshold, DWORD dwCountThreshold)
{
    for (int i = 0; i < 32; ++i) {
        m_firstSeen[i] = 0;
        m_count[i] = 0;
        m_timeThreshold[i] = dwTimeThreshold;
        m_countThreshold[i] = dwCountThreshold;
    }
}

DWORD SensorChatterFilter::Update(DWORD dwBits)
{
    return Update(dwBits, CheckerTickCount());
}

DWORD SensorChatterFilter::Update(DWORD dwBits, DWORD dwNow)
{
    CCritSectLock lock(m_cs);
    DWORD stable = 0;
    for (int i = 0; i < 32; ++i) {
        DWORD bit = 1u << i;
        if (dwBits & bit) {
            // The first reading only opens the run. With 100 ms and count 3, readings at 1000,
            // 1050, 1110, 1200 and 1300 give counts 1 to 4, and the bit is reported at 1300, where
            // the count before the increment, 4, exceeds 3. Unsigned subtraction keeps the elapsed
            // time right across a clock wrap.
            if (m_firstSeen[i] == 0)
                m_firstSeen[i] = dwNow;
            else if (dwNow - m_firstSeen[i] > m_timeThreshold[i] && m_count[i] > m_countThreshold[i])
                stable |= bit;
            ++m_count[i];
        } else {
            m_firstSeen[i] = 0;
            m_count[i] = 0;
        }
    }
    return stable;
}
