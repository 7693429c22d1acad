/*
 * Tests CSumBuf, an array of UINT sums that also counts the lines added into it in m_nLines.
 * Buffers are built directly with Make and read back with Values. The tests cover adding 8- and
 * 16-bit lines, element-wise arithmetic with its wrapping and clamping rules, maximum, minimum and
 * average queries, splitting and joining, resizing by SpreadCounts group sizes, and saving as text
 * or raw bytes. Each case constructs its own buffers, so no state is shared between tests.
 */
#include "SumBuf.h"
#include "FileHelpers.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Values are set through operator[] and the line count is written directly, skipping accumulation.
CSumBuf Make(std::vector<UINT> values, int lines = 1)
{
    CSumBuf b((int)values.size());
    for (size_t i = 0; i < values.size(); ++i)
        b[(int)i] = values[i];
    b.m_nLines = lines;
    return b;
}

std::vector<UINT> Values(const CSumBuf& b)
{
    return std::vector<UINT>(b.GetData(), b.GetData() + b.GetSize());
}

std::string TempPath(const char* name)
{
    char dir[MAX_PATH];
    // GetTempPathA ends its result with a backslash, so appending the name gives a full path.
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + name;
}

std::string ReadAll(const std::string& path)
{
    return ReadWholeFile(path);
}

} // namespace

TEST(SumBufAccumulate, LineLongerOrShorterThanBufferAddsWhatFitsAndCountsOneLine)
{
    CSumBuf b(4);
    const WORD longLine[6] = {1, 2, 3, 4, 50, 60};
    const WORD shortLine[2] = {100, 200};
    b.AddLine16(longLine, 6);
    b.AddLine16(shortLine, 2);
    b.AddLine16(shortLine, -1);
    EXPECT_EQ((std::vector<UINT>{101, 202, 3, 4}), Values(b));
    EXPECT_EQ(3, b.m_nLines);
}

TEST(SumBufAccumulate, StridedLinesAddOnePlaneOfAnImage)
{
    // Three lines of 2 pixels × 3 samples, 8 and 16 bits; add the first
    // sample of each pixel pair's plane by using the line stride.
    const BYTE img8[3][4] = {{1, 2, 9, 9}, {3, 4, 9, 9}, {5, 6, 9, 9}};
    CSumBuf b8(2);
    // Two samples per line, a stride of 4 bytes and 3 lines, so the 9s are skipped: 1+3+5=9,
    // 2+4+6=12.
    b8.AddLines8(&img8[0][0], 2, 4, 3);
    EXPECT_EQ((std::vector<UINT>{9, 12}), Values(b8));
    EXPECT_EQ(3, b8.m_nLines);

    const WORD img16[2][3] = {{4000, 4001, 7}, {4002, 4003, 7}};
    CSumBuf b16(2);
    // A stride of 6 bytes is 3 words, so the second line starts at 4002: 4000+4002=8002 and
    // 4001+4003=8004.
    b16.AddLines16(&img16[0][0], 2, 6, 2); // stride in bytes, not words
    EXPECT_EQ((std::vector<UINT>{8002, 8004}), Values(b16));
    EXPECT_EQ(2, b16.m_nLines);
}

TEST(SumBufAccumulate, AddTakesSizeWhenEmptyAndSumsLineCounts)
{
    CSumBuf sum;
    // The empty sum takes size 3 from the first buffer. Then 3+0xFFFFFFFF wraps to 2, and the line
    // counts add to 2+3=5.
    sum.Add(Make({1, 2, 3}, 2));
    sum.Add(Make({10, 20, 0xFFFFFFFF}, 3));
    EXPECT_EQ((std::vector<UINT>{11, 22, 2}), Values(sum));  // wraps
    EXPECT_EQ(5, sum.m_nLines);
    // A shorter other buffer is never read past its end.
    sum.Add(Make({1}, 1));
    EXPECT_EQ((std::vector<UINT>{12, 22, 2}), Values(sum));
}

TEST(SumBufArithmetic, SubtractClampsValuesAndLineCount)
{
    CSumBuf a = Make({10, 5, 7}, 2);
    // Values clamp at zero (5-9 gives 0), and the line count clamps at 1, not 0 (2-6 gives 1).
    // Above that the counts subtract normally: 8-3=5.
    a.Subtract(Make({3, 9, 7}, 6));
    EXPECT_EQ((std::vector<UINT>{7, 0, 0}), Values(a));
    EXPECT_EQ(1, a.m_nLines);

    CSumBuf b = Make({10, 5}, 8);
    b.Subtract(Make({1, 1}, 3));
    EXPECT_EQ(5, b.m_nLines);
}

TEST(SumBufArithmetic, SubtractValuesWrapsAndSubtractFloorNeverWraps)
{
    CSumBuf a = Make({10, 5}, 3);
    // SubtractValues wraps (5-6 gives 0xFFFFFFFF) and leaves the line count untouched.
    a.SubtractValues(Make({3, 6}));
    EXPECT_EQ((std::vector<UINT>{7, 0xFFFFFFFF}), Values(a));
    EXPECT_EQ(3, a.m_nLines);

    // The result is the larger of the difference and the floor, and a negative difference counts
    // as 0: 10-9=1 is raised to the floor 4.
    struct { UINT v, o, floor, want; } cases[] = {
        {10, 3, 0, 7},
        {5, 9, 0, 0},     // subtrahend larger: the floor, not a wrapped value
        {10, 3, 7, 7},    // difference equal to the floor
        {10, 3, 6, 7},
        {10, 9, 4, 4},
        {5, 9, 100, 100},
    };
    for (auto& c : cases) {
        CSumBuf b = Make({c.v});
        b.SubtractFloor(Make({c.o}), c.floor);
        EXPECT_EQ(c.want, b[0]) << c.v << " - " << c.o << " floor " << c.floor;
    }
}

TEST(SumBufArithmetic, MultiplyDivideAndDivideBy)
{
    CSumBuf a = Make({0x80000001, 7, 9});
    // Multiplication wraps, so 0x80000001*2 gives 2. Divide truncates (14/4=3, 18/4=4), and
    // Divide(0) changes nothing.
    a.Multiply(2);
    EXPECT_EQ((std::vector<UINT>{2, 14, 18}), Values(a));
    a.Divide(4);
    EXPECT_EQ((std::vector<UINT>{0, 3, 4}), Values(a));
    a.Divide(0);
    EXPECT_EQ((std::vector<UINT>{0, 3, 4}), Values(a));
    CSumBuf c = Make({100, 100, 100});
    // Division by a zero element leaves that value as it is; otherwise it truncates: 100/3=33,
    // 100/7=14.
    c.DivideBy(Make({3, 0, 7}));
    EXPECT_EQ((std::vector<UINT>{33, 100, 14}), Values(c));
}

TEST(SumBufArithmetic, NormalizeRoundsByHalfTheLineCount)
{
    // Each value becomes (v + lines/2) / lines, and the count becomes 1: (10+2)/4=3, (11+2)/4=3.
    // With 5 lines, (14+2)/5=3 and (15+2)/5=3. With zero lines the values stay and the count is
    // set to 1.
    CSumBuf a = Make({10, 11}, 4);
    a.Normalize();
    EXPECT_EQ((std::vector<UINT>{3, 3}), Values(a));
    EXPECT_EQ(1, a.m_nLines);

    CSumBuf b = Make({14, 15}, 5);  // half of 5 is 2
    b.Normalize();
    EXPECT_EQ((std::vector<UINT>{3, 3}), Values(b));

    CSumBuf none = Make({10, 11}, 0);
    none.Normalize();
    EXPECT_EQ((std::vector<UINT>{10, 11}), Values(none));
    EXPECT_EQ(1, none.m_nLines);
}

TEST(SumBufArithmetic, ZeroFillReverseCopy)
{
    CSumBuf a = Make({1, 2, 3}, 4);
    a.Reverse();
    EXPECT_EQ((std::vector<UINT>{3, 2, 1}), Values(a));
    // The copy is separate: filling and zeroing `a` later leave it at {3, 2, 1} with 4 lines.
    CSumBuf copy(a);
    a.Fill(9);
    EXPECT_EQ((std::vector<UINT>{9, 9, 9}), Values(a));
    EXPECT_EQ(4, a.m_nLines);
    // Fill keeps the line count, while Zero also resets the count to 0.
    a.Zero();
    EXPECT_EQ((std::vector<UINT>{0, 0, 0}), Values(a));
    EXPECT_EQ(0, a.m_nLines);
    EXPECT_EQ((std::vector<UINT>{3, 2, 1}), Values(copy));
    EXPECT_EQ(4, copy.m_nLines);
}

TEST(SumBufStatistics, MaxAndMinReportFirstOccurrence)
{
    int at = -1;
    // Ties report the first index, so both the max 9 and the min 2 are found at index 1.
    EXPECT_EQ(9u, Make({5, 9, 9, 2}).GetMax(&at));
    EXPECT_EQ(1, at);
    EXPECT_EQ(2u, Make({5, 2, 9, 2}).GetMin(&at));
    EXPECT_EQ(1, at);
    EXPECT_EQ(0xFFFFFFFFu, Make({0xFFFFFFFF, 1}).GetMax(&at));  // unsigned
    EXPECT_EQ(0, at);

    at = -1;
    EXPECT_EQ(0u, Make({0, 0}).GetMax(&at));
    EXPECT_EQ(0, at);
    at = -1;
    // An empty buffer gives 0xFFFFFFFF as its minimum, 0 as its maximum, and index 0.
    EXPECT_EQ(0xFFFFFFFFu, CSumBuf().GetMin(&at));
    EXPECT_EQ(0, at);
    EXPECT_EQ(0u, CSumBuf().GetMax());
}

TEST(SumBufStatistics, RangeMaxMin)
{
    CSumBuf a = Make({4, 8, 1, 6, 3});
    // The arguments are a start and a count: -1 runs to the end, and a count past the end is cut.
    // An empty range gives 0 for the maximum and 0xFFFFFFFF for the minimum.
    EXPECT_EQ(8u, a.GetMaxIn(0, 2));
    EXPECT_EQ(6u, a.GetMaxIn(2, 2));
    EXPECT_EQ(6u, a.GetMaxIn(2, -1));
    EXPECT_EQ(1u, a.GetMinIn(1, 3));
    EXPECT_EQ(3u, a.GetMinIn(3, -1));
    EXPECT_EQ(3u, a.GetMinIn(3, 100));  // kept inside the buffer
    EXPECT_EQ(0xFFFFFFFFu, a.GetMinIn(0, 0));
    EXPECT_EQ(0u, a.GetMaxIn(5, 2));
    EXPECT_EQ(0u, a.GetMaxIn(9, -1));  // starts past the end: empty
    EXPECT_EQ(0xFFFFFFFFu, a.GetMinIn(9, 2));
    // A negative start moves to 0, but the end stays at start plus count, so (-3, 4) covers only
    // index 0 and gives 4.
    EXPECT_EQ(4u, a.GetMinIn(-3, 4));   // a negative start counts from 0
}

TEST(SumBufStatistics, AverageOverAllLinesAndPositions)
{
    // 64 lines of 300 samples: sample value (i * 13 + line) % 4096.
    CSumBuf a(300);
    std::vector<WORD> line(300);
    UINT64 total = 0;
    for (int l = 0; l < 64; ++l) {
        for (int i = 0; i < 300; ++i) {
            line[(size_t)i] = (WORD)((i * 13 + l * 7) % 4096);
            total += line[(size_t)i];
        }
        a.AddLine16(line.data(), 300);
    }
    // The average is the total over 64×300 = 19200 values, rounded by adding half, 9600, before
    // dividing. GetSum gives the total cut to UINT.
    EXPECT_EQ((UINT)((total + 9600) / 19200), a.GetAverage());
    EXPECT_EQ((UINT)total, a.GetSum());

    EXPECT_EQ(0u, CSumBuf().GetAverage());
    EXPECT_EQ(0u, Make({5, 6}, 0).GetAverage());
    // The sum 11 over 2 positions and 1 line is 5.5, which rounds to 6. Zero lines or an empty
    // buffer give 0.
    EXPECT_EQ(6u, Make({5, 6}, 1).GetAverage());  // 5.5 rounds up
}

TEST(SumBufSplit, HalvesThirdsPairsTriplesCarryLineCount)
{
    CSumBuf src = Make({0, 1, 2, 3, 4, 5, 6}, 5);
    CSumBuf a, b, c;
    // With 7 values, each half holds 7/2=3 values, and the trailing 6 is dropped. Every part keeps
    // the source's line count.
    src.SplitHalves(a, b);
    EXPECT_EQ((std::vector<UINT>{0, 1, 2}), Values(a));
    EXPECT_EQ((std::vector<UINT>{3, 4, 5}), Values(b));
    EXPECT_EQ(5, b.m_nLines);

    src.SplitPairs(a, b);
    EXPECT_EQ((std::vector<UINT>{0, 2, 4}), Values(a));
    EXPECT_EQ((std::vector<UINT>{1, 3, 5}), Values(b));
    EXPECT_EQ(5, a.m_nLines);

    // Thirds hold 7/3=2 values each: {0,1}, {2,3}, {4,5}. SplitPlanes lays out the same way, while
    // SplitTriples and SplitPairs interleave instead.
    src.SplitThirds(a, b, c);
    EXPECT_EQ((std::vector<UINT>{0, 1}), Values(a));
    EXPECT_EQ((std::vector<UINT>{4, 5}), Values(c));
    src.SplitPlanes(a, b, c);
    EXPECT_EQ((std::vector<UINT>{2, 3}), Values(b));

    src.SplitTriples(a, b, c);
    EXPECT_EQ((std::vector<UINT>{0, 3}), Values(a));
    EXPECT_EQ((std::vector<UINT>{1, 4}), Values(b));
    EXPECT_EQ((std::vector<UINT>{2, 5}), Values(c));
    EXPECT_EQ(5, c.m_nLines);
}

TEST(SumBufSplit, SplitIntoItselfAndConcat)
{
    CSumBuf src = Make({1, 2, 3, 4}, 2);
    CSumBuf other;
    // A buffer can be split into itself; src shrinks to its first half.
    src.SplitHalves(src, other);
    EXPECT_EQ((std::vector<UINT>{1, 2}), Values(src));
    EXPECT_EQ((std::vector<UINT>{3, 4}), Values(other));

    CSumBuf joined;
    // Concat takes its line count from the first buffer, 3, and joining a buffer with itself
    // doubles its contents.
    joined.Concat(Make({7}, 3), Make({8, 9}, 6));
    EXPECT_EQ((std::vector<UINT>{7, 8, 9}), Values(joined));
    EXPECT_EQ(3, joined.m_nLines);
    joined.Concat(joined, joined);
    EXPECT_EQ((std::vector<UINT>{7, 8, 9, 7, 8, 9}), Values(joined));
}

TEST(SumBufResize, SpreadCounts)
{
    // SpreadCounts(m, n) gives n group sizes that add up to m, with the larger groups inside: 7
    // over 3 is 2,3,2 and 10 over 4 is 2,3,3,2.
    struct { int m, n; std::vector<int> want; } cases[] = {
        {7, 3, {2, 3, 2}},
        {10, 4, {2, 3, 3, 2}},
        {16, 8, {2, 2, 2, 2, 2, 2, 2, 2}},
        {9, 1, {9}},
        {5, 5, {1, 1, 1, 1, 1}},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.want, SpreadCounts(c.m, c.n)) << c.m << " over " << c.n;
    // Every n from 1 to m, for each m below 60, must give groups that add up to m.
    for (int m = 1; m < 60; ++m)
        for (int n = 1; n <= m; ++n) {
            int total = 0;
            for (int k : SpreadCounts(m, n))
                total += k;
            EXPECT_EQ(m, total) << m << " over " << n;
        }
}

TEST(SumBufResize, ShrinkModes)
{
    // The groups are {1,4}, {10,20,0} and {6,9}. The Mean row rounds each group: (5+1)/2=3,
    // (30+1)/3=10, (15+1)/2=8.
    const std::vector<UINT> seven = {1, 4, 10, 20, 0, 6, 9};  // groups 2, 3, 2
    struct { int mode; std::vector<UINT> want; } cases[] = {
        {CSumBuf::ResizeFirst, {1, 10, 6}},
        {CSumBuf::ResizeMean, {3, 10, 8}},   // (5+1)/2, (30+1)/3, (15+1)/2
        {CSumBuf::ResizeMax, {4, 20, 9}},
        {CSumBuf::ResizeMin, {1, 0, 6}},
        {CSumBuf::ResizeMaxMinPairs, {20, 0, 9}},  // odd size: last is its group's max
        {99, {1, 4, 10}},
    };
    for (auto& c : cases) {
        CSumBuf b = Make(seven, 7);
        b.Resize(3, c.mode);
        EXPECT_EQ(c.want, Values(b)) << "mode " << c.mode;
        EXPECT_EQ(7, b.m_nLines);
    }
}

TEST(SumBufResize, MaxMinPairsFromTenToFour)
{
    // The groups are {5,3}, {8,2,7}, {1,9,4} and {6,0}. The first two give max 8 and min 2, and
    // the last two give 9 and 0.
    CSumBuf b = Make({5, 3, 8, 2, 7, 1, 9, 4, 6, 0});  // groups 2, 3, 3, 2
    b.Resize(4, CSumBuf::ResizeMaxMinPairs);
    EXPECT_EQ((std::vector<UINT>{8, 2, 9, 0}), Values(b));
}

TEST(SumBufResize, GrowReplicatesEachValue)
{
    CSumBuf b = Make({1, 2, 3}, 2);
    // Growing repeats each value by SpreadCounts(7, 3) = 2,3,2, whatever the mode, and keeps the
    // line count.
    b.Resize(7, CSumBuf::ResizeMean);
    EXPECT_EQ((std::vector<UINT>{1, 1, 2, 2, 2, 3, 3}), Values(b));
    EXPECT_EQ(2, b.m_nLines);
    b.Resize(7, CSumBuf::ResizeMax);
    EXPECT_EQ(7, b.GetSize());

    CSumBuf empty;
    // An empty buffer grows to zeros, and resizing to 0 empties it.
    empty.Resize(3, 0);
    EXPECT_EQ((std::vector<UINT>{0, 0, 0}), Values(empty));
    empty.Resize(0, 0);
    EXPECT_EQ(0, empty.GetSize());
}

TEST(SumBufOutput, SaveTextWritesSignedDecimalLinesWithCrLf)
{
    const std::string path = TempPath("sumbuf_text.txt");
    DeleteFileA(path.c_str());
    // Values are written as signed decimals, so 0xFFFFFFFF becomes -1, and each line ends with
    // CRLF.
    Make({0, 4095, 0xFFFFFFFF}).SaveText(path.c_str());
    EXPECT_EQ("0\r\n4095\r\n-1\r\n", ReadAll(path));

    // Saving over an existing file replaces its contents instead of appending to them.
    Make({7}).Save(path.c_str(), CSumBuf::SaveAsText);  // truncates
    EXPECT_EQ("7\r\n", ReadAll(path));
    DeleteFileA(path.c_str());
}

TEST(SumBufOutput, SaveRawIsLittleEndianWithoutHeader)
{
    const std::string path = TempPath("sumbuf_raw.dat");
    // Mode 0 writes each value as 4 bytes, low byte first, with no header: 0x01020304 becomes 04
    // 03 02 01.
    Make({0x01020304, 0xFFFFFFFE}).Save(path.c_str(), 0);
    EXPECT_EQ(std::string("\x04\x03\x02\x01\xFE\xFF\xFF\xFF", 8), ReadAll(path));
    DeleteFileA(path.c_str());
}

TEST(SumBufOutput, UnopenablePathIsSkipped)
{
    // The folder does not exist, so opening fails. Both calls return without writing, and no file
    // appears.
    const std::string path = TempPath("no_such_folder_tx\\sumbuf.txt");
    Make({1, 2}).SaveText(path.c_str());
    Make({1, 2}).Save(path.c_str(), 0);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));
}
