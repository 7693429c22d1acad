// What the plot draws, read back from its back buffer and from the screen:
// the grid, where values land, reduction and stretching, three traces and
// a resize.
#include "PlotHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Value mapped to the top row; SetUp gives the plot this full scale, so a value of kFullScale
// lands on row 0 and kFullScale / 2 lands on row kPlotHeight / 2 - 1.
const int kFullScale = 4096;

class PlotDrawingTest : public testing::Test {
protected:
    // Create runs the host's OnInitDialog, which sizes the plot to kPlotWidth x kPlotHeight and
    // creates its back buffer. The full scale and two divisions are set afterwards, so every test
    // starts from them.
    void SetUp() override
    {
        ASSERT_TRUE(host.Create(IDD_PLOT_HOST));
        host.ShowWindow(SW_SHOW);
        // Handles the messages that showing the dialog queued before any pixel is read.
        PumpMessages();
        graph().m_nFullScale = kFullScale;
        graph().m_nDivisions = 2;
    }
    void TearDown() override { host.DestroyWindow(); }

    CDrawGraph& graph() { return host.m_graph; }
    // Reads the back buffer, not the screen; only the paint test looks at the screen itself.
    COLORREF At(int x, int y) { return graph().GetBackBufferPixel(x, y); }

    // Columns of row y in colour c.
    std::vector<int> ColumnsIn(int y, COLORREF c)
    {
        std::vector<int> xs;
        // Scans the current client width, so after a resize it covers the new width too; the
        // result is in ascending order.
        for (int x = 0; x < graph().m_rcClient.Width(); ++x)
            if (At(x, y) == c)
                xs.push_back(x);
        return xs;
    }
    // Rows of column x in colour c.
    std::vector<int> RowsIn(int x, COLORREF c)
    {
        std::vector<int> ys;
        for (int y = 0; y < graph().m_rcClient.Height(); ++y)
            if (At(x, y) == c)
                ys.push_back(y);
        return ys;
    }

    // The column that data position i of n lands in when reduced.
    static int ColumnOf(int i, int n)
    {
        const std::vector<int> counts = SpreadCounts(n, kPlotWidth);
        int end = 0;
        for (int x = 0; x < kPlotWidth; ++x) {
            end += counts[(size_t)x];
            if (i < end)
                return x;
        }
        return -1;
    }

    PlotHostDlg host;
};

} // namespace

// Calls the free functions directly, with no window; the second argument is the width in columns
// and the third the height in rows.
TEST(GraphPoints, ValuesMapFromTheBottomRowToTheTopRow)
{
    // Each row is height - 1 - value * height / fullScale, rounded down and raised to 0 when
    // negative. For example 2048 gives 199 - 100 = 99, 4096 gives -1 and so 0, 20 gives 199 - 0,
    // and 21 gives 199 - 1. The 0xFFFFFFFF case shows that the product does not wrap in 32 bits.
    const struct {
        UINT value;
        LONG row;
    } cases[] = {
        {0, 199},           // bottom row
        {4096, 0},          // full scale: top row
        {2048, 99},         // half: 200 - 100 - 1
        {5000, 0},          // above full scale stays on the top row
        {0xFFFFFFFFu, 0},   // no wrap of value times height
        {20, 199},          // below one row: bottom
        {21, 198},
    };
    for (const auto& c : cases) {
        std::vector<POINT> pts = GraphTracePoints(Flat(3, c.value), 3, 200, 4096, CSumBuf::ResizeMin);
        // Three values give four points: a leading point at x = 0, then one point per value at x =
        // i - 1.
        ASSERT_EQ(4u, pts.size()) << c.value;
        EXPECT_EQ(0, pts[0].x);
        for (size_t i = 1; i < pts.size(); ++i) {
            EXPECT_EQ((LONG)(i - 1), pts[i].x);
            EXPECT_EQ(c.row, pts[i].y) << c.value;
        }
        // The leading point takes the row of the first value.
        EXPECT_EQ(c.row, pts[0].y);
    }
    // No points for empty data, or for a full scale of zero or below.
    EXPECT_TRUE(GraphTracePoints(CSumBuf(), 10, 10, 4096, 3).empty());
    EXPECT_TRUE(GraphTracePoints(Flat(4, 1), 10, 10, 0, 3).empty());
    EXPECT_TRUE(GraphTracePoints(Flat(4, 1), 10, 10, -5, 3).empty());
    // The line x is i * width / divisions, truncated: 400 / 3 gives 133 and 800 / 3 gives 266.
    EXPECT_EQ(200, GraphGridLineX(1, 400, 2));
    EXPECT_EQ(133, GraphGridLineX(1, 400, 3));
    EXPECT_EQ(266, GraphGridLineX(2, 400, 3));
}

TEST_F(PlotDrawingTest, TwoDivisionsGiveOneRedLineAtHalfTheWidth)
{
    graph().DrawGrid();
    EXPECT_EQ(std::vector<int>{kPlotWidth / 2}, ColumnsIn(kPlotHeight / 2, kGraphGridColor));
    // The line covers all kPlotHeight rows, including the top and bottom rows that the frame holds
    // elsewhere.
    EXPECT_EQ((size_t)kPlotHeight, RowsIn(kPlotWidth / 2, kGraphGridColor).size());
    // The white frame on the outline, black inside.
    EXPECT_EQ(kGraphFrameColor, At(0, 50));
    EXPECT_EQ(kGraphFrameColor, At(kPlotWidth - 1, 50));
    EXPECT_EQ(kGraphFrameColor, At(50, 0));
    EXPECT_EQ(kGraphFrameColor, At(50, kPlotHeight - 1));
    EXPECT_EQ(kGraphBackColor, At(50, 50));
}

TEST_F(PlotDrawingTest, DefaultGridHas99LinesAtTheirPlaces)
{
    // Takes the default from a freshly constructed plot, because SetUp overrode it with 2.
    graph().m_nDivisions = CDrawGraph().m_nDivisions;
    ASSERT_EQ(100, graph().m_nDivisions);
    graph().DrawGrid();
    std::vector<int> expected;
    // 100 divisions of 400 columns put the lines at 4, 8, … 396; the frame columns 0 and 399 are
    // not grid colour.
    for (int i = 1; i < 100; ++i)
        expected.push_back(i * kPlotWidth / 100);
    EXPECT_EQ(expected, ColumnsIn(kPlotHeight / 2, kGraphGridColor));
}

TEST_F(PlotDrawingTest, ZeroLiesOnTheBottomRowAndFullScaleOnTheTopRow)
{
    graph().PlotTrace(Flat(kPlotWidth, 0), CSumBuf::ResizeMin);
    // Only one trace pixel shows in the column after each call, so a new PlotTrace replaces the
    // previous trace rather than adding to it.
    EXPECT_EQ(std::vector<int>{kPlotHeight - 1}, RowsIn(10, kGraphTraceColor));
    graph().PlotTrace(Flat(kPlotWidth, kFullScale), CSumBuf::ResizeMin);
    EXPECT_EQ(std::vector<int>{0}, RowsIn(10, kGraphTraceColor));
    graph().PlotTrace(Flat(kPlotWidth, kFullScale / 2), CSumBuf::ResizeMin);
    EXPECT_EQ(std::vector<int>{kPlotHeight / 2 - 1}, RowsIn(10, kGraphTraceColor));
    // The copy of the data kept for the enlarged view.
    EXPECT_EQ(kPlotWidth, graph().m_data.GetSize());
    EXPECT_EQ((UINT)kFullScale / 2, graph().m_data[0]);
}

TEST_F(PlotDrawingTest, LongDataKeepTheirDipsWithTheSmallestValueMode)
{
    // About four values per column; one dip to 0.
    const int nDip = 801;
    // 1600 values for 400 columns. The range check on x keeps the dip away from the edges.
    CSumBuf data = Flat(kPlotWidth * 4, kFullScale / 2);
    data[nDip] = 0;
    const int x = ColumnOf(nDip, kPlotWidth * 4);
    ASSERT_GT(x, 150);
    ASSERT_LT(x, 250);
    graph().PlotTrace(data, CSumBuf::ResizeMin);
    // ResizeMin keeps each column's smallest value, so a single 0 is enough to reach the bottom
    // row.
    EXPECT_EQ(kGraphTraceColor, At(x, kPlotHeight - 1));
    EXPECT_EQ(std::vector<int>{kPlotHeight / 2 - 1}, RowsIn(100, kGraphTraceColor));
    // With the mean the dip shrinks to a quarter and leaves the bottom.
    graph().PlotTrace(data, CSumBuf::ResizeMean);
    const std::vector<int> rows = RowsIn(x, kGraphTraceColor);
    ASSERT_FALSE(rows.empty());
    // With a mean over four values (0 and three times 2048 gives 1536), the row is 199 - 75 = 124,
    // far above the bottom.
    EXPECT_LT(rows.back(), kPlotHeight - 20);
}

TEST_F(PlotDrawingTest, ShortDataAreStretchedByRepeatingValues)
{
    const UINT values[] = {0, kFullScale, 0, kFullScale};
    CSumBuf data(4);
    for (int i = 0; i < 4; ++i)
        data[i] = values[i];
    graph().PlotTrace(data, CSumBuf::ResizeMin);
    // Each value covers its run of columns; look inside each run.
    const std::vector<int> runs = SpreadCounts(kPlotWidth, 4);
    int first = 0;
    for (int i = 0; i < 4; ++i) {
        const int row = values[i] ? 0 : kPlotHeight - 1;
        // The first and last column of a run are skipped, since the step to the next value may
        // light many rows there; every seventh column inside the run is checked.
        for (int x = first + 1; x < first + runs[(size_t)i] - 1; x += 7)
            EXPECT_EQ(std::vector<int>{row}, RowsIn(x, kGraphTraceColor)) << x;
        first += runs[(size_t)i];
    }
    EXPECT_EQ(kPlotWidth, first);
}

TEST_F(PlotDrawingTest, ThreeTracesAreRedGreenBlueAndOneAloneIsYellow)
{
    // Leaves a ten-value single-trace copy behind, to check that PlotTraces does not overwrite it.
    graph().PlotTrace(Flat(10, 7), CSumBuf::ResizeMin);
    graph().PlotTraces(Flat(20, 0), Flat(20, kFullScale / 2), Flat(20, kFullScale), CSumBuf::ResizeMin);
    EXPECT_EQ(std::vector<int>{kPlotHeight - 1}, RowsIn(10, kGraphRedColor));
    EXPECT_EQ(std::vector<int>{kPlotHeight / 2 - 1}, RowsIn(10, kGraphGreenColor));
    EXPECT_EQ(std::vector<int>{0}, RowsIn(10, kGraphBlueColor));
    // PlotTraces redraws from scratch, so the earlier single trace is gone.
    EXPECT_TRUE(RowsIn(10, kGraphTraceColor).empty());
    // Three traces leave the one-trace copy alone.
    EXPECT_EQ(10, graph().m_data.GetSize());

    // With the second and third data empty, the first is drawn as a single trace and becomes the
    // kept copy.
    graph().PlotTraces(Flat(20, kFullScale), CSumBuf(), CSumBuf(), CSumBuf::ResizeMin);
    EXPECT_EQ(std::vector<int>{0}, RowsIn(10, kGraphTraceColor));
    EXPECT_TRUE(RowsIn(10, kGraphBlueColor).empty());
    EXPECT_EQ(20, graph().m_data.GetSize());
}

TEST_F(PlotDrawingTest, NoTraceWithoutFullScaleOrData)
{
    graph().m_nFullScale = 0;
    graph().PlotTrace(Flat(kPlotWidth, 0), CSumBuf::ResizeMin);
    EXPECT_TRUE(ColumnsIn(kPlotHeight - 1, kGraphTraceColor).empty());
    // The grid is still drawn even though no trace is.
    EXPECT_EQ(kGraphGridColor, At(kPlotWidth / 2, 10));
    graph().m_nFullScale = kFullScale;
    graph().PlotTrace(CSumBuf(), CSumBuf::ResizeMin);
    EXPECT_TRUE(ColumnsIn(kPlotHeight - 1, kGraphTraceColor).empty());
}

TEST_F(PlotDrawingTest, ResizeKeepsTheLastPictureUntilTheNextPlot)
{
    graph().PlotTrace(Flat(kPlotWidth, 0), CSumBuf::ResizeMin);
    // The back buffer keeps the old 400 x 200 picture at the top left and fills the new area with
    // the background colour.
    graph().MoveWindow(8, 8, 500, 250);
    PumpMessages();
    EXPECT_EQ(500, graph().m_rcClient.Width());
    EXPECT_EQ(250, graph().m_rcClient.Height());
    // The old picture at its place; the new area black.
    EXPECT_EQ(kGraphTraceColor, At(10, kPlotHeight - 1));
    EXPECT_EQ(kGraphGridColor, At(kPlotWidth / 2, 20));
    EXPECT_EQ(kGraphBackColor, At(450, 20));
    EXPECT_EQ(kGraphBackColor, At(20, 240));
    // The next plot fills the new size.
    graph().PlotTrace(Flat(kPlotWidth, 0), CSumBuf::ResizeMin);
    // The redraw uses the new size: two divisions of 500 put the line at 250, and the bottom row
    // is 249.
    EXPECT_EQ(std::vector<int>{250}, ColumnsIn(100, kGraphGridColor));
    EXPECT_EQ(std::vector<int>{249}, RowsIn(10, kGraphTraceColor));
    EXPECT_EQ(kGraphTraceColor, At(490, 249));
}

TEST_F(PlotDrawingTest, PaintCopiesTheBackBufferToTheScreen)
{
    graph().PlotTrace(Flat(kPlotWidth, kFullScale), CSumBuf::ResizeMin);
    // Paints whatever is invalid now, so that GetPixel reads the painted result.
    graph().UpdateWindow();
    PumpMessages();
    HDC hdc = GetDC(graph().m_hWnd);
    ASSERT_TRUE(hdc != nullptr);
    EXPECT_EQ(kGraphTraceColor, GetPixel(hdc, 10, 0));
    EXPECT_EQ(kGraphBackColor, GetPixel(hdc, 10, 50));
    EXPECT_EQ(kGraphGridColor, GetPixel(hdc, kPlotWidth / 2, 50));
    EXPECT_EQ(kGraphFrameColor, GetPixel(hdc, 0, 50));
    ReleaseDC(graph().m_hWnd, hdc);
}
