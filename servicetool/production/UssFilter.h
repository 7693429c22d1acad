#pragma once
// The ultrasonic sensor's pass/fail rule: a pass needs level and noise in
// their windows without a break for more than MonitoringTime ms and more
// than ChataCount samples; a failure is declared only on an out-of-window
// sample after NgMonitoringTime ms and NgChataCount samples.
#include <windows.h>
#include <cstdint>

struct UssFilter {
    DWORD okRunStart = 0;
    DWORD okRunCount = 0;
    DWORD firstSample = 0;
    uint64_t sampleTotal = 0;
    DWORD MonitoringTime = 0;
    DWORD ChataCount = 0;
    DWORD NgMonitoringTime = 0;
    DWORD NgChataCount = 0;
    BYTE LevelMin = 0, LevelMax = 0, NoiseMin = 0, NoiseMax = 0;

    // The window limits are clamped to 0..255.
    void Init(int monitoringTime, int chataCount, int ngMonitoringTime, int ngChataCount, int levelMin,
              int levelMax, int noiseMin, int noiseMax);
    // 0 pass, -1 fail, 1 undecided; the time is the checker's clock.
    int Update(BYTE level, BYTE noise);
    int Update(BYTE level, BYTE noise, DWORD dwNow);
};
