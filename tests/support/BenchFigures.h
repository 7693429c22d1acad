#pragma once
// Figures of the benchmarks: samples taken in pairs with their anchors in
// one process, in turns, each figure reported as its median with the spread
// (lowest to highest), and a goal as the median of the pairs' ratios. Never
// best-of: a lucky run must not pass for the usual one.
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

inline double MedianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Figure {
    std::string name;
    double scale = 1e3;  // seconds -> shown unit
    const char* unit = "ms";
    std::vector<double> samples;

    double Median() const { return MedianOf(samples); }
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

// One goal's line: its text, the figure, the limit and "holds" or "does not
// hold"; a goal that does not hold is counted.
inline bool GoalLine(const char* text, bool holds, const char* figure)
{
    if (!holds)
        ++FailedGoals();
    std::printf("goal: %-74s %s %s\n", text, figure, holds ? "holds" : "does not hold");
    std::fflush(stdout);
    return holds;
}

// A goal on a ratio: printed with the ratio and its spread.
inline bool GoalRatio(const char* text, double ratio, double low, double high, double limit)
{
    limit *= GoalScale();
    char figure[128];
    std::snprintf(figure, sizeof figure, "%7.2fx (%.2f-%.2f) limit %.2fx", ratio, low, high, limit);
    return GoalLine(text, ratio <= limit, figure);
}

// A goal that could not be measured (a writer failed, a device error): it
// does not hold.
inline bool GoalNotMeasured(const char* text, const char* why)
{
    return GoalLine(text, false, why);
}

// The ratios of the pairs of two figures taken in turns: a's sample over b's
// taken beside it.
inline std::vector<double> PairRatios(const Figure& a, const Figure& b)
{
    std::vector<double> r;
    for (size_t i = 0; i < a.samples.size() && i < b.samples.size(); ++i)
        r.push_back(a.samples[i] / std::max(b.samples[i], 1e-9));
    return r;
}

// A goal on figures taken in pairs: the median of the pairs' ratios, with
// their spread, against the limit. Load moves both halves of a pair alike,
// so a burst that lands in a few pairs moves few ratios and not the median.
inline bool Goal(const char* text, const Figure& a, const Figure& b, double limit)
{
    if (a.samples.empty() || a.samples.size() != b.samples.size())
        return GoalNotMeasured(text, "no pairs of figures");
    const std::vector<double> r = PairRatios(a, b);
    auto mm = std::minmax_element(r.begin(), r.end());
    return GoalRatio(text, MedianOf(r), *mm.first, *mm.second, limit);
}

// n pairs: a sample of a and one of b back to back, the first of the two
// in turn, so that neither always meets what the other left (a warm cache,
// a file just written). Each function answers its sample in seconds, so it
// can do work of its own outside its clock.
inline void InPairs(Figure& a, Figure& b, int n, const std::function<double()>& sampleA,
                    const std::function<double()>& sampleB)
{
    for (int i = 0; i < n; ++i) {
        if (i % 2 == 0) {
            a.samples.push_back(sampleA());
            b.samples.push_back(sampleB());
        } else {
            b.samples.push_back(sampleB());
            a.samples.push_back(sampleA());
        }
    }
}

// a and b run in turns, slice after slice, so that both see the same load;
// every slice is one sample (seconds / per), and each slice of a with the
// slice of b beside it is a pair, the first of the two in turn.
inline void InTurns(Figure& a, Figure& b, int rounds, int slices, double per, const std::function<void()>& sliceA,
                    const std::function<void()>& sliceB, const std::function<void()>& eachRound = nullptr)
{
    for (int i = 0; i < rounds; ++i) {
        if (eachRound)
            eachRound();
        for (int k = 0; k < slices; ++k) {
            if (k % 2 == 0) {
                a.samples.push_back(Seconds(sliceA) / per);
                b.samples.push_back(Seconds(sliceB) / per);
            } else {
                b.samples.push_back(Seconds(sliceB) / per);
                a.samples.push_back(Seconds(sliceA) / per);
            }
        }
    }
}

}  // namespace bench
