// The sensor and ultrasonic filters, fed with explicit times.
#include "PspSensorCheckDlg.h"
#include "PspUssCheckDlg.h"
#include "SensorChatterFilter.h"
#include "UssFilter.h"

#include <gtest/gtest.h>

TEST(SensorChatterFilter, ABitIsReportedAfterMoreThanTheTimeAndCountThresholds)
{
    SensorChatterFilter f(200, 5);
    const DWORD bit = 1u << 26;
    DWORD t = 1000;
    // Readings 1..6 at 1000..1250: never more than 5 readings before, or not 200 ms.
    for (int i = 0; i < 6; ++i, t += 50)
        EXPECT_EQ(0u, f.Update(bit, t)) << i;
    EXPECT_EQ(bit, f.Update(bit, t));  // 7th reading, 300 ms after the first
}

TEST(SensorChatterFilter, AFlickerRestartsTheCount)
{
    SensorChatterFilter f(200, 5);
    const DWORD bit = 1u << 31;
    DWORD t = 1000;
    for (int i = 0; i < 6; ++i, t += 50)
        EXPECT_EQ(0u, f.Update(bit, t));
    EXPECT_EQ(0u, f.Update(0, t));  // off once
    t += 50;
    for (int i = 0; i < 6; ++i, t += 50)
        EXPECT_EQ(0u, f.Update(bit, t)) << i;
    EXPECT_EQ(bit, f.Update(bit, t));
    // Many quick readings alone are not enough: the time must pass too.
    SensorChatterFilter g(200, 5);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(0u, g.Update(bit, 5000 + (DWORD)i));
}

TEST(SensorPage, ExpectedBitsOfEachPhase)
{
    const DWORD on = 0x0F400080, off = 0x80C00080;
    EXPECT_EQ(CPspSensorCheckDlg::kSensorMask, CPspSensorCheckDlg::ExpectedBits(on, true));
    EXPECT_EQ(CPspSensorCheckDlg::kSensorMask, CPspSensorCheckDlg::ExpectedBits(off, false));
    EXPECT_EQ(0x00400080u, CPspSensorCheckDlg::ExpectedBits(on, false));
    // Bits 22 and 7 are expected set in both phases.
    EXPECT_EQ(CPspSensorCheckDlg::kSensorMask & ~(1u << 22), CPspSensorCheckDlg::ExpectedBits(on & ~(1u << 22), true));
    EXPECT_EQ(CPspSensorCheckDlg::kSensorMask & ~(1u << 7), CPspSensorCheckDlg::ExpectedBits(off & ~(1u << 7), false));
}

namespace {

UssFilter DefaultUss()
{
    UssFilter f;
    f.Init(2000, 10, 5000, 50, 118, 255, 0, 40);
    return f;
}

// Samples every 100 ms from t = 1000 until the filter decides; its answer
// and the number of samples taken.
std::pair<int, int> Feed(UssFilter& f, BYTE level, BYTE noise)
{
    DWORD t = 1000;
    for (int n = 1; n < 10000; ++n, t += 100) {
        int r = f.Update(level, noise, t);
        if (r != 1)
            return {r, n};
    }
    return {1, 10000};
}

} // namespace

TEST(UssFilter, WindowEdges)
{
    struct Case {
        BYTE level, noise;
        int result;
    } cases[] = {{118, 40, 0}, {255, 0, 0}, {117, 40, -1}, {118, 41, -1}};
    for (const Case& c : cases) {
        UssFilter f = DefaultUss();
        EXPECT_EQ(c.result, Feed(f, c.level, c.noise).first) << (int)c.level << "/" << (int)c.noise;
    }
}

TEST(UssFilter, PassAndFailNeedTheirTimesAndCounts)
{
    UssFilter pass = DefaultUss();
    // In window from 1000: the run passes at the first sample more than
    // 2000 ms later (3100), its 22nd.
    EXPECT_EQ(std::make_pair(0, 22), Feed(pass, 200, 10));
    UssFilter fail = DefaultUss();
    // Out of window: 5000 ms are over at 6100, the 52nd sample, with 51 taken.
    EXPECT_EQ(std::make_pair(-1, 52), Feed(fail, 100, 10));
    // Many fast samples alone do not fail.
    UssFilter fast = DefaultUss();
    for (DWORD i = 0; i < 500; ++i)
        EXPECT_EQ(1, fast.Update(100, 10, 1000 + i));
    // Limits outside a byte are clamped.
    UssFilter clamped;
    clamped.Init(0, 0, 0, 0, -5, 300, -1, 999);
    EXPECT_EQ(0, clamped.LevelMin);
    EXPECT_EQ(255, clamped.LevelMax);
    EXPECT_EQ(255, clamped.NoiseMax);
}

TEST(UssPage, ValuesAreTwoUpperCaseHexDigits)
{
    EXPECT_EQ(CString("AB"), CPspUssCheckDlg::FormatHexByte(0xAB));
    EXPECT_EQ(CString("07"), CPspUssCheckDlg::FormatHexByte(7));
}
