#pragma once
// Elapsed time on the performance counter.
#include <windows.h>

class CStopWatch {
public:
    CStopWatch() = default;

    void Start();
    // 0 when not started; else the elapsed time, in microseconds while
    // m_bMicroseconds is set (the default), else in milliseconds.
    int Stop();
    // (stop - start) x 1000 (or x 1000000) / frequency, cut to 32 bits; 0
    // when not started.
    int GetElapsedMs() const;
    int GetElapsedUs() const;

    LONGLONG m_frequency = 0;
    LONGLONG m_start = 0;
    LONGLONG m_stop = 0;
    int m_bStarted = 0;
    int m_bMicroseconds = 1;
};
