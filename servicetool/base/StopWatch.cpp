/*
 * Measures an interval on the performance counter: Start records the frequency and origin and
 * marks the watch started, and Stop records the end and converts the tick difference.
 */
#include "StopWatch.h"

void CStopWatch::Start()
{
    LARGE_INTEGER v;
    m_frequency = QueryPerformanceFrequency(&v) ? v.QuadPart : 0;
    m_start = QueryPerformanceCounter(&v) ? v.QuadPart : 0;
    m_bStarted = 1;
}

int CStopWatch::Stop()
{
    if (!m_bStarted)
        return 0;
    LARGE_INTEGER v;
    // A failed counter read ends at the start, so the elapsed time is 0.
    m_stop = QueryPerformanceCounter(&v) ? v.QuadPart : m_start;
    return m_bMicroseconds ? GetElapsedUs() : GetElapsedMs();
}

int CStopWatch::GetElapsedMs() const
{
    if (!m_bStarted || m_frequency == 0)
        return 0;
    return (int)((m_stop - m_start) * 1000 / m_frequency);
}

int CStopWatch::GetElapsedUs() const
{
    if (!m_bStarted || m_frequency == 0)
        return 0;
    return (int)((m_stop - m_start) * 1000000 / m_frequency);
}
