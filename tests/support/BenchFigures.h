#pragma once
// Figures of the benchmarks: samples taken in turns with their anchors in
// one process, each reported as its median with the spread (lowest to
// highest), and goals as ratios of medians. Never best-of: a lucky run
// must not pass for the usual one.
//
// TX_BENCH_GOAL_SCALE (a number, default 1) multiplies every goal's limit:
// 0.1 makes every goal fail, to show that a failing goal fails the script.
#include "BenchClock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace bench {

inline double Seconds(const std::function<void()>& fn)
{
    double t0 = BenchSeconds();
    fn();
    return BenchSeconds() - t0;
}

struct Figure {
    std::string name;
    double scale = 1e3;  // seconds -> shown unit
    const char* unit = "ms";
    std::vector<double> samples;

    double Median() const
    {
        std::vector<double> v = samples;
        std::sort(v.begin(), v.end());
        size_t n = v.size();
        return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    void Print() const
    {
        if (samples.empty()) {
            std::printf("  %-64s (no runs)\n", name.c_str());
            return;
        }
        auto mm = std::minmax_element(samples.begin(), samples.end());
        std::printf("  %-64s %10.3f %s  (%.3f-%.3f, %zu runs)\n", name.c_str(), Median() * scale, unit,
                    *mm.first * scale, *mm.second * scale, samples.size());
        std::fflush(stdout);
    }
};

inline Figure Ms(const std::string& name)
{
    Figure f;
    f.name = name;
    return f;
}

inline Figure Us(const std::string& name)
{
    Figure f;
    f.name = name;
    f.scale = 1e6;
    f.unit = "us";
    return f;
}

inline Figure MiB(const std::string& name)
{
    Figure f;
    f.name = name;
    f.scale = 1.0 / 1048576.0;
    f.unit = "MiB";
    return f;
}

inline int& FailedGoals()
{
    static int failed = 0;
    return failed;
}

inline double GoalScale()
{
    const char* s = std::getenv("TX_BENCH_GOAL_SCALE");
    double v = s ? std::atof(s) : 1.0;
    return v > 0 ? v : 1.0;
}

// A goal on a ratio: printed with the ratio and the spread of the ratio of
// the pairs' extremes (lowest / highest of a against highest / lowest of b).
inline void GoalRatio(const char* text, double ratio, double low, double high, double limit)
{
    limit *= GoalScale();
    bool holds = ratio <= limit;
    if (!holds)
        ++FailedGoals();
    std::printf("goal: %-70s %6.2fx (%.2f-%.2f) limit %.2fx %s\n", text, ratio, low, high, limit,
                holds ? "holds" : "DOES NOT HOLD");
    std::fflush(stdout);
}

inline void Goal(const char* text, const Figure& a, const Figure& b, double limit)
{
    if (a.samples.empty() || b.samples.empty()) {
        ++FailedGoals();
        std::printf("goal: %-70s no figures DOES NOT HOLD\n", text);
        return;
    }
    auto ma = std::minmax_element(a.samples.begin(), a.samples.end());
    auto mb = std::minmax_element(b.samples.begin(), b.samples.end());
    GoalRatio(text, a.Median() / b.Median(), *ma.first / *mb.second, *ma.second / *mb.first, limit);
}

// a and b run in turns, slice after slice, so that both see the same load;
// every slice is one sample (seconds / per).
inline void InTurns(Figure& a, Figure& b, int rounds, int slices, double per, const std::function<void()>& sliceA,
                    const std::function<void()>& sliceB, const std::function<void()>& eachRound = nullptr)
{
    for (int i = 0; i < rounds; ++i) {
        if (eachRound)
            eachRound();
        for (int k = 0; k < slices; ++k) {
            a.samples.push_back(Seconds(sliceA) / per);
            b.samples.push_back(Seconds(sliceB) / per);
        }
    }
}

}  // namespace bench
