#pragma once
// The motor check's verdict over its speed readings: ten readings in a row
// with min <= speed < max pass. A reading is taken every 100 ms of a
// 3000 ms budget, so at most 29 are taken.
#include <windows.h>

class CMotorSpeedWatch {
public:
    CMotorSpeedWatch(WORD wMin = 0, WORD wMax = 0) : m_wMin(wMin), m_wMax(wMax) {}

    // Spends the next 100 ms of the budget: whether a reading is wanted
    // after them. Once it answers false the watch is over.
    bool WantsReading()
    {
        m_nRemaining -= 100;
        return m_nRemaining != 0 && m_nCount != 0;
    }
    void Take(WORD wSpeed)
    {
        if (m_wMin <= wSpeed && wSpeed < m_wMax)
            --m_nCount;
        else
            m_nCount = 10;
    }
    bool Passed() const { return m_nCount == 0; }

private:
    WORD m_wMin;
    WORD m_wMax;
    int m_nRemaining = 3000;
    int m_nCount = 10;
};
