/*
 * Update is called once per sample and tracks two things: the current unbroken in-window run (its
 * start and length) and every sample since the first. Init clears both and sets the limits.
 */
#include "UssFilter.h"
#include "CheckerClock.h"

namespace {

BYTE ClampByte(int v)
{
    // For example, 300 gives 255 and -5 gives 0.
    return (BYTE)(v < 0 ? 0 : v > 255 ? 255 : v);
}

} // namespace

void UssFilter::Init(int monitoringTime, int chataCount, int ngMonitoringTime, int ngChataCount, int levelMin,
                     int levelMax, int noiseMin, int noiseMax)
{
    *this = UssFilter();
    // The reset just above drops the run and the totals of an earlier check before the new limits
    // take effect.
    MonitoringTime = (DWORD)monitoringTime;
    ChataCount = (DWORD)chataCount;
    NgMonitoringTime = (DWORD)ngMonitoringTime;
    NgChataCount = (DWORD)ngChataCount;
    LevelMin = ClampByte(levelMin);
    LevelMax = ClampByte(levelMax);
    NoiseMin = ClampByte(noiseMin);
    NoiseMax = ClampByte(noiseMax);
}

int UssFilter::Update(BYTE level, BYTE noise)
{
    return Update(level, noise, CheckerTickCount());
}

int UssFilter::Update(BYTE level, BYTE noise, DWORD dwNow)
{
    if (sampleTotal == 0)
        firstSample = dwNow;
    if (LevelMin <= level && level <= LevelMax && NoiseMin <= noise && noise <= NoiseMax) {
        // A zero start means there is no run, and each run's first sample counts 1. With
        // MonitoringTime 500 and ChataCount 2, in-window samples at 1000, 1200, 1400 and 1600 pass
        // at 1600, where 600 > 500 and 3 > 2. A passing sample is not added to the total.
        if (okRunStart == 0) {
            okRunStart = dwNow;
            ++okRunCount;
        } else if (dwNow - okRunStart > MonitoringTime && okRunCount > ChataCount) {
            return 0;
        } else {
            ++okRunCount;
        }
    } else {
        okRunStart = 0;
        okRunCount = 0;
    }
    // okRunCount is 0 only right after an out-of-window sample, so a failure needs such a sample
    // even after both NG thresholds are past.
    if (dwNow - firstSample > NgMonitoringTime && sampleTotal > NgChataCount && okRunCount == 0)
        return -1;
    ++sampleTotal;
    return 1;
}
