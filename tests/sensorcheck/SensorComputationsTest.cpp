// The connection check's and the document sensor's computations.
#include "DocumentSensorAdjustment.h"
#include "SensorCheck.h"

#include "SumBufValues.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// The cases fit the level being sum × 11 / 100 rounded up. For example, 1001 gives 110.11 and so
// 111, and 999 gives 109.89 and so 110. Exact results stay as they are: 100 gives 11 and 1000
// gives 110. Zero gives 0.
TEST(DocumentSensorLevel, IsElevenTenthsOfTheMeanRaisedToTheNextInteger)
{
    struct Case {
        int sum;
        int level;
    } cases[] = {{1000, 110}, {1001, 111}, {0, 0}, {10, 2}, {100, 11}, {2550, 281}, {999, 110}};
    for (const Case& c : cases)
        EXPECT_EQ(c.level, DocumentSensorLevel(c.sum)) << "sum " << c.sum;
}

// Versions from "1.07.001" upward know the sensor types, including shorter forms such as "1.10"
// and "2". "1.07" and "1.07.000" sit at or below the boundary and count as unknown. An empty
// version and a null version are both refused, not parsed.
TEST(FirmwareKnowsSensorTypes, FromVersionOneSevenOnePointOneOn)
{
    struct Case {
        const char* version;
        BOOL knows;
    } cases[] = {{"1.07.001", TRUE},  {"1.07.002", TRUE}, {"1.10", TRUE},    {"2", TRUE},
                 {"1.07.000", FALSE}, {"1.07", FALSE},    {"1.06.999", FALSE}, {"0.99", FALSE},
                 {"", FALSE},         {nullptr, FALSE}};
    for (const Case& c : cases)
        EXPECT_EQ(c.knows, FirmwareKnowsSensorTypes(c.version)) << (c.version ? c.version : "(null)");
}

// The threshold is a fifth of the side's average (GetAverage() * 20 / 100). An edge pixel must be
// strictly above it for the side to report type 2.
TEST(EdgeSensorType, LitPixelAmongTheNineOutermostGivesTypeTwo)
{
    const int n = 40;
    struct Case {
        const char* name;
        BOOL front;
        int litIndex; // -1: the edge stays dark
        int type;
    } cases[] = {
        {"back all dark", FALSE, -1, 0}, {"back pixel 0 lit", FALSE, 0, 2}, {"back pixel 8 lit", FALSE, 8, 2},
        {"back pixel 9 lit", FALSE, 9, 0}, {"front all dark", TRUE, -1, 0}, {"front last lit", TRUE, n - 1, 2},
        {"front ninth from end lit", TRUE, n - 9, 2}, {"front tenth from end lit", TRUE, n - 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Average 1000 or so: a fifth is about 200.
        CSumBuf side = FilledSumBuf(n, 1200);
        // A back side's nine edge pixels are indices 0 to 8, and a front side's are the last nine.
        // The tenth pixel already holds 1200, so the "tenth lit" cases only pass if it is never
        // read.
        for (int i = 0; i < 9; ++i)
            side[c.front ? n - 1 - i : i] = 150;
        if (c.litIndex >= 0)
            side[c.litIndex] = 1200;
        EXPECT_EQ(c.type, EdgeSensorType(side, c.front));
    }
    // The threshold itself is not above it.
    CSumBuf atThreshold = SumBufOf({100, 100, 100, 100, 100});
    // An all-zero side has a threshold of 0, and 0 is not above 0, so the side stays dark.
    EXPECT_EQ(0, EdgeSensorType(FilledSumBuf(10, 0), FALSE));
    EXPECT_EQ(2, EdgeSensorType(atThreshold, FALSE)) << "100 is above a fifth of 100";
    // Eleven at 500 and nine at 60: the average is 302, a fifth of it 60.
    CSumBuf edge = FilledSumBuf(20, 500);
    for (int i = 0; i < 9; ++i)
        edge[i] = 60;
    // 11 × 500 + 9 × 60 = 6040, and the average is 302. Then 302 × 20 / 100 truncates 60.4 to 60.
    ASSERT_EQ(60u, edge.GetAverage() * 20 / 100);
    EXPECT_EQ(0, EdgeSensorType(edge, FALSE)) << "a pixel equal to the threshold is dark";
    // Raising one pixel by one leaves the average at 6041 / 20 = 302 in integers, so the threshold
    // stays 60. 61 is now strictly above it.
    edge[3] = 61;
    ASSERT_EQ(60u, edge.GetAverage() * 20 / 100);
    EXPECT_EQ(2, EdgeSensorType(edge, FALSE));
}

// With four pixels, fewer than nine, both ends scan the same four. The average of {0,0,0,900} is
// 225, the threshold 45, and pixel 3 is lit from either end. An empty buffer gives type 0.
TEST(EdgeSensorType, ShortSideReadsOnlyItsOwnPixels)
{
    CSumBuf dark = SumBufOf({0, 0, 0, 0});
    EXPECT_EQ(0, EdgeSensorType(dark, FALSE));
    EXPECT_EQ(0, EdgeSensorType(dark, TRUE));
    CSumBuf lit = SumBufOf({0, 0, 0, 900});
    EXPECT_EQ(2, EdgeSensorType(lit, FALSE));
    EXPECT_EQ(2, EdgeSensorType(lit, TRUE));
    EXPECT_EQ(0, EdgeSensorType(CSumBuf(), TRUE));
}

TEST(SplitCheckPlanes, ModeSixteenHalvesEachPlaneModeThirtyTwoSharesTheTriples)
{
    // Mode 16 treats the line as three consecutive blocks of four, one block per plane. In each
    // block, the first half goes to the front and the second half to the back.
    CSumBuf line = SumBufOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    CSumBuf f[3], b[3];
    SplitCheckPlanes(line, 16, f, b);
    const UINT front16[3][2] = {{1, 2}, {5, 6}, {9, 10}};
    const UINT back16[3][2] = {{3, 4}, {7, 8}, {11, 12}};
    for (int p = 0; p < 3; ++p) {
        ASSERT_EQ(2, f[p].GetSize());
        ASSERT_EQ(2, b[p].GetSize());
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(front16[p][i], f[p][i]);
            EXPECT_EQ(back16[p][i], b[p][i]);
        }
    }
    // Mode 32 treats the line as pixel-interleaved triples: plane p takes elements p, p+3, p+6 and
    // so on. Front and back receive identical copies, four values each.
    SplitCheckPlanes(line, 32, f, b);
    for (int p = 0; p < 3; ++p) {
        ASSERT_EQ(4, f[p].GetSize());
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ((UINT)(3 * i + p + 1), f[p][i]);
            EXPECT_EQ(f[p][i], b[p][i]);
        }
    }
}

// Only mode 16 picks the first level. Every other mode tested, including 0, picks the second.
TEST(SensorCheckLevel, FeederForModeSixteenFlatbedOtherwise)
{
    EXPECT_EQ(300, SensorCheckLevel(16, 300, 700));
    EXPECT_EQ(700, SensorCheckLevel(32, 300, 700));
    EXPECT_EQ(700, SensorCheckLevel(0, 300, 700));
}

std::string ReadAll(const char* path)
{
    // The file is opened in binary so the log's "\r\n" endings reach the comparison unchanged.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(WriteSensorCheckLog, WritesTheMinimaThenOneLinePerPixelWithCrLf)
{
    const CString path = SensorCheckLogPath();
    // The test removes any earlier log so that the first comparison sees only this call's output.
    DeleteFileA(path);
    WriteSensorCheckLog(SumBufOf({1, 2}), SumBufOf({3, 4}), SumBufOf({5, 6}), SumBufOf({7, 8}), SumBufOf({9, 10}), SumBufOf({11, 4095}), 1, 7,
                        300);
    // The first line holds the last three arguments. Each following line holds pixel i of the six
    // buffers, in argument order.
    EXPECT_EQ("1, 7, 300\r\n1, 3, 5, 7, 9, 11\r\n2, 4, 6, 8, 10, 4095\r\n", ReadAll(path));
    // Replaced, with as many lines as the longest column.
    WriteSensorCheckLog(SumBufOf({1}), SumBufOf({2, 3, 4}), SumBufOf({}), SumBufOf({5}), SumBufOf({6}), SumBufOf({7}), 0, 5, 299);
    // The second write replaces the file rather than appending to it. Rows run to the longest
    // buffer (three), and missing entries print as 0, including every entry of the empty buffer.
    EXPECT_EQ("0, 5, 299\r\n1, 2, 0, 5, 6, 7\r\n0, 3, 0, 0, 0, 0\r\n0, 4, 0, 0, 0, 0\r\n", ReadAll(path));
    DeleteFileA(path);
}

} // namespace
