// The computations of the sensor monitor: value counts, when the shading
// tables fit, the corrected line, the statistics texts and the plane
// triples of the shading files.
#include "SensorMonitorLine.h"

#include "SumBufValues.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

// A colour line of n pixels a side: each plane front then back.
CSumBuf ColourLine(int n, const UINT (&front)[3], const UINT (&back)[3])
{
    // Three planes of 2n values each, the front n first and then the back n; for n = 4, red front
    // is 0..3, red back 4..7 and green front starts at 8.
    CSumBuf b(6 * n);
    for (int p = 0; p < 3; ++p)
        for (int x = 0; x < n; ++x) {
            b[2 * n * p + x] = front[p];
            b[2 * n * p + n + x] = back[p];
        }
    b.m_nLines = 1;
    return b;
}

} // namespace

TEST(SensorMonitorLine, ValueCountOfALine)
{
    // Any non-zero duplex counts two sides, so {5, 1, 10} gives 10 * 1 * 2 = 20 and {1, 3, 2448}
    // gives 2448 * 3 * 2; an image type or pixel count of zero or below gives 0.
    const struct {
        int duplex, type, pixels, expected;
    } cases[] = {
        {1, 3, 2448, 14688}, {0, 3, 2448, 7344}, {1, 1, 1224, 2448}, {5, 1, 10, 20},
        {1, 0, 100, 0},      {1, 3, 0, 0},       {1, 3, -1, 0},      {1, -3, 10, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, MonitorLineCount(c.duplex, c.type, c.pixels)) << c.duplex << c.type << c.pixels;
}

TEST(SensorMonitorLine, ShadingIsPossibleWithABlackLineAndAWhiteLineOfTheCount)
{
    // The black table passes with one value, but the white one must hold exactly the count: 11 or
    // 13 values fail, and an empty table fails even when the count is 0.
    EXPECT_TRUE(MonitorShadingPossible(FilledSumBuf(1, 0), FilledSumBuf(12, 256), 12));
    EXPECT_FALSE(MonitorShadingPossible(CSumBuf(), FilledSumBuf(12, 256), 12));
    EXPECT_FALSE(MonitorShadingPossible(FilledSumBuf(12, 0), FilledSumBuf(11, 256), 12));
    EXPECT_FALSE(MonitorShadingPossible(FilledSumBuf(12, 0), FilledSumBuf(13, 256), 12));
    EXPECT_FALSE(MonitorShadingPossible(FilledSumBuf(12, 0), CSumBuf(), 0));
}

TEST(SensorMonitorLine, ShadingCorrectsOnlyWhenLineAndTablesHoldTheCount)
{
    // (value - black) * gain / 256, clamped to 12 bits.
    CSumBuf line = SumBufOf({1000, 2000, 3000, 50});
    ASSERT_TRUE(ApplyMonitorShading(line, SumBufOf({512, 256, 512, 512}), SumBufOf({0, 100, 1000, 100}), 4));
    // Traced: (1000 - 0) * 512 / 256 = 2000, (2000 - 100) * 256 / 256 = 1900, (3000 - 1000) * 512
    // / 256 = 4000, and 50 below its black of 100 clamps to 0.
    EXPECT_EQ(2000u, line[0]);
    EXPECT_EQ(1900u, line[1]);
    EXPECT_EQ(4000u, line[2]);
    EXPECT_EQ(0u, line[3]);

    const struct {
        int line, white, black, count;
    } refused[] = {{3, 4, 4, 4}, {4, 3, 4, 4}, {4, 4, 3, 4}, {4, 4, 4, 0}};
    // Each row has the line, white or black one value short of the count, or a zero count; the
    // call returns false and leaves every value at 1000.
    for (const auto& c : refused) {
        CSumBuf l = FilledSumBuf(c.line, 1000);
        EXPECT_FALSE(ApplyMonitorShading(l, FilledSumBuf(c.white, 512), FilledSumBuf(c.black, 0), c.count));
        EXPECT_EQ(1000u, l.GetMax());
        EXPECT_EQ(1000u, l.GetMin());
    }
}

TEST(SensorMonitorLine, ColourStatisticsPerSideAndPlane)
{
    const UINT front[3] = {1000, 500, 7};
    const UINT back[3] = {2000, 4095, 0};
    CSumBuf line = ColourLine(4, front, back);
    line[1] = 900;  // red, front
    CString f, b;
    // Red front averages (1000 + 900 + 1000 + 1000) / 4 = 975; each plane gets one row, values
    // below 1000 are padded to three places, and rows are joined by newlines with none after the
    // last.
    ASSERT_TRUE(FormatMonitorStats(line, 3, f, b));
    EXPECT_STREQ("R : Max = 1000, Min = 900, Avg = 975\n"
                 "G : Max = 500, Min = 500, Avg = 500\n"
                 "B : Max =   7, Min =   7, Avg =   7",
                 f);
    EXPECT_STREQ("R : Max = 2000, Min = 2000, Avg = 2000\n"
                 "G : Max = 4095, Min = 4095, Avg = 4095\n"
                 "B : Max =   0, Min =   0, Avg =   0",
                 b);
}

TEST(SensorMonitorLine, GrayStatisticsOfTheHalves)
{
    CString f, b;
    ASSERT_TRUE(FormatMonitorStats(SumBufOf({10, 20, 30, 3000, 3000, 3001}), 1, f, b));
    EXPECT_STREQ("F : Max =  30, Min =  10, Avg =  20", f);
    // The second half is the back side; (3000 + 3000 + 3001) / 3 is cut down to 3000.
    EXPECT_STREQ("B : Max = 3001, Min = 3000, Avg = 3000", b);
    // An empty line still prints, with zeroes.
    ASSERT_TRUE(FormatMonitorStats(CSumBuf(), 1, f, b));
    EXPECT_STREQ("F : Max =   0, Min =   0, Avg =   0", f);
    EXPECT_STREQ("B : Max =   0, Min =   0, Avg =   0", b);
}

TEST(SensorMonitorLine, OtherImageTypesShowNothing)
{
    CString f = "kept", b = "kept";
    for (int type : {0, 2, 4})
        EXPECT_FALSE(FormatMonitorStats(SumBufOf({1, 2, 3, 4, 5, 6}), type, f, b));
    // A refused type leaves both texts as they were.
    EXPECT_STREQ("kept", f);
    EXPECT_STREQ("kept", b);
}

TEST(SensorMonitorLine, PlaneTripleFileNames)
{
    const struct {
        const char* name;
        BOOL triples;
    } cases[] = {
        {"cwhite.txt", TRUE}, {"cblack.txt", TRUE},  {"white.txt", FALSE}, {"CWHITE.TXT", FALSE},
        {"xcwhite.txt", FALSE}, {"cwhite.txt.txt", FALSE}, {"", FALSE}, {nullptr, FALSE},
    };
    // Only the exact lowercase names pass; other case, a prefix, an extra suffix, empty and null
    // all fail.
    for (const auto& c : cases)
        EXPECT_EQ(c.triples, IsPlaneTripleFileName(c.name)) << (c.name ? c.name : "(null)");
}

TEST(SensorMonitorLine, TriplesRunThirdSecondFirstPlane)
{
    CSumBuf out;
    ReorderPlaneTriples(SumBufOf({1, 2, 3, 4, 5, 6, 7, 8, 9}), out);
    // Nine values read as three planes of three; position i of the output gets the third, second
    // and first plane's i-th values in turn.
    const UINT expected[] = {7, 4, 1, 8, 5, 2, 9, 6, 3};
    ASSERT_EQ(9, out.GetSize());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(expected[i], out[i]) << i;
    // In place, as the dialog does it.
    CSumBuf line = SumBufOf({10, 20, 30, 40, 50, 60});
    ReorderPlaneTriples(line, line);
    // With six values the planes are two long; the in-place result matches a separate output, so
    // no source value is overwritten before it is read.
    const UINT inPlace[] = {50, 30, 10, 60, 40, 20};
    ASSERT_EQ(6, line.GetSize());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(inPlace[i], line[i]) << i;
}
