// The edge searches, the column positions, the corrections and the column
// text file, as plain functions.
#include "RegistAdjustment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

void Fill(CMemoryBlock& block, const std::vector<int>& bytes)
{
    // ASSERT_TRUE in this void helper returns only from Fill; the calling test keeps running
    // unless it checks for fatal failures.
    ASSERT_TRUE(block.SetSize(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i)
        block.GetData()[i] = (BYTE)bytes[i];
}

// n1 bytes of a, then n2 of b, then n3 of c.
std::vector<int> Runs(int n1, int a, int n2, int b, int n3 = 0, int c = 0)
{
    // Runs(4, 200, 4, 10) yields eight bytes: four of 200, then four of 10.
    std::vector<int> v((size_t)n1, a);
    v.insert(v.end(), (size_t)n2, b);
    v.insert(v.end(), (size_t)n3, c);
    return v;
}

// Each column is searched with threshold 20. A result of 0 means no edge was found.
TEST(EdgeSearch, TopAndBottomEdgesOfColumns)
{
    struct Case {
        const char* name;
        std::vector<int> column;
        int top;
        int bottom;
    } cases[] = {
        {"drop after four bright", Runs(4, 200, 4, 10), 4, 0},
        {"no change", Runs(40, 120, 0, 0), 0, 0},
        {"drop of exactly the threshold", Runs(10, 50, 10, 30), 0, 0},
        {"drop of threshold + 1", Runs(10, 51, 10, 30), 10, 0},
        {"four bytes", Runs(2, 200, 2, 10), 0, 0},
        {"five bytes: one window", Runs(1, 200, 4, 10), 4, 0},
        // Chart of 20 on an empty path of 230: 50 lines, sheet, 50 lines.
        {"chart", Runs(50, 230, 300, 20, 50, 230), 50, 46},
        {"rise only", Runs(30, 20, 30, 230), 0, 26},
        {"sheet reaching the end", Runs(12, 230, 30, 20), 12, 0},
    };
    // Cases fixing the rules: a 50 to 30 drop equals the threshold and gives 0, while 51 to 30
    // gives 10, so a drop must exceed it. Four bytes give 0 and five give 4. For "chart", the
    // bottom is 46, which is the trailing 50 light lines minus 4; "rise only" gives 30 minus 4,
    // that is 26.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMemoryBlock block;
        Fill(block, c.column);
        EXPECT_EQ(c.top, SearchTopEdge(block, 20));
        EXPECT_EQ(c.bottom, SearchBottomEdge(block, 20));
    }
}

// The OfTwo forms return the smaller result. A column without an edge yields 0, and so does the
// pair. For bottoms, early gives 20 - 4 = 16 and late gives 6 - 4 = 2, so 2 is returned.
TEST(EdgeSearch, OfTwoTakesTheSmallerAlsoWhenOneIsNotFound)
{
    CMemoryBlock early, late, flat;
    Fill(early, Runs(8, 230, 40, 20, 20, 230));
    Fill(late, Runs(14, 230, 40, 20, 6, 230));
    Fill(flat, Runs(60, 230, 0, 0));
    EXPECT_EQ(8, SearchTopEdgeOfTwo(early, late, 20));
    EXPECT_EQ(8, SearchTopEdgeOfTwo(late, early, 20));
    EXPECT_EQ(0, SearchTopEdgeOfTwo(late, flat, 20));
    EXPECT_EQ(0, SearchTopEdgeOfTwo(flat, early, 20));
    EXPECT_EQ(2, SearchBottomEdgeOfTwo(early, late, 20));
    EXPECT_EQ(2, SearchBottomEdgeOfTwo(late, early, 20));
    EXPECT_EQ(0, SearchBottomEdgeOfTwo(early, flat, 20));
}

TEST(EdgeSearch, ColumnPositionsAndCorrections)
{
    // 300 dpi, a width of 2552 pixels, the default positions.
    EXPECT_EQ(300 * 7000 / 25400 + 1276, RegistColumnA(300, 2552, 7000));
    EXPECT_EQ(1276 - 300 * 53700 / 25400, RegistColumnB(300, 2552, 53700));
    EXPECT_EQ(1358, RegistColumnA(300, 2552, 7000));
    EXPECT_EQ(642, RegistColumnB(300, 2552, 53700));

    // No edges with the defaults at 300 dpi: r = 100, off = H = 100.
    RegistCorrection none = ComputeRegistCorrection(0, 0, 300, 100);
    EXPECT_EQ(100, none.off);
    EXPECT_EQ(100, none.h);
    EXPECT_TRUE(RegistCorrectionSuspect(none));

    // The values shown fit h = 100 - top * 600 / 300 and off = 100 - bottom * 600 / 300: top 50
    // gives h 0 and bottom 46 gives off 8. Edges at 0 and 0 give 100 for both.
    RegistCorrection good = ComputeRegistCorrection(50, 46, 300, 100);
    EXPECT_EQ(8, good.off);
    EXPECT_EQ(0, good.h);
    EXPECT_FALSE(RegistCorrectionSuspect(good));

    struct Limit {
        int top, bottom;
        bool suspect;
    } limits[] = {{15, 46, true}, {16, 46, false}, {84, 46, false}, {85, 46, true}, {50, 15, true}, {50, 16, false}};
    for (const Limit& l : limits) {
        RegistCorrection c = ComputeRegistCorrection(l.top, l.bottom, 300, 100);
        // != FALSE turns the BOOL result into a bool so it compares with l.suspect.
        EXPECT_EQ(l.suspect, RegistCorrectionSuspect(c) != FALSE) << l.top << " " << l.bottom;
    }
}

TEST(EdgeSearch, ColumnTextHasOneDecimalLinePerByte)
{
    char dir[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, dir);
    // The process id in the name keeps concurrent test runs from sharing one file.
    const std::string path = std::string(dir) + "regist-column-" + std::to_string(GetCurrentProcessId()) + ".txt";
    CMemoryBlock block;
    Fill(block, {0, 7, 230, 255, 20});
    ASSERT_TRUE(WriteColumnText(path.c_str(), block));
    // The file is read in binary mode, so a '\r' written before each '\n' would show up and fail
    // the comparison.
    std::ifstream in(path.c_str(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    DeleteFileA(path.c_str());
    EXPECT_EQ("0\n7\n230\n255\n20\n", text.str());

    // A path inside a folder that does not exist must make the write report failure.
    EXPECT_FALSE(WriteColumnText((std::string(dir) + "no-such-folder-regist\\x.txt").c_str(), block));
}

}  // namespace
