// The enlarged view: opened by a double-click only when the plot allows it,
// fed with the plot's data while it is open, moved by dragging, closed by
// Esc or a double-click on its plot, after which the refresh timer of the
// plot that opened it is gone.
#include "GraphViewEasy.h"
#include "PlotHost.h"

#include <gtest/gtest.h>

namespace {

const int kFullScale = 4096;

void PostMouse(UiDriver& ui, HWND h, UINT message, int x, int y, WPARAM keys = 0)
{
    ::PostMessageA(h, message, keys, MAKELPARAM(x, y));
    ui.Sync();
}

bool IsGraphView(HWND h)
{
    return ::GetDlgItem(h, IDC_GRAPH_VIEW_PLOT) && ::GetDlgItem(h, IDC_GRAPH_VIEW_MEMORY);
}

HWND WaitForGraphView(UiDriver& ui)
{
    return ui.WaitForWindow([](HWND h) { return IsGraphView(h) && ::IsWindowEnabled(h); }, "the enlarged view");
}

// The mouse capture of the user-interface thread (hHost's thread).
HWND CaptureOf(HWND hHost)
{
    HWND hCapture = nullptr;
    RunOnUi(hHost, [&] { hCapture = ::GetCapture(); });
    return hCapture;
}

// While it lives, the user-interface thread (hHost's) takes only the mouse
// messages the script posts. The system follows every move of a visible
// window with a mouse move at the real cursor, wherever that is, and the X
// pointer adds its own; under capture a drag obeys those too, so a view
// dragged by posted points would jump towards the real cursor. A mouse hook
// on that thread discards every real mouse message.
class RealMouseIgnored {
public:
    explicit RealMouseIgnored(HWND hHost) : m_hHost(hHost)
    {
        RunOnUi(hHost, [&] { m_hHook = ::SetWindowsHookExA(WH_MOUSE, Discard, nullptr, ::GetCurrentThreadId()); });
    }
    ~RealMouseIgnored()
    {
        if (m_hHook && ::IsWindow(m_hHost))
            RunOnUi(m_hHost, [&] { ::UnhookWindowsHookEx(m_hHook); });
    }
    RealMouseIgnored(const RealMouseIgnored&) = delete;
    RealMouseIgnored& operator=(const RealMouseIgnored&) = delete;
    bool Active() const { return m_hHook != nullptr; }

private:
    static LRESULT CALLBACK Discard(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code < 0)
            return ::CallNextHookEx(nullptr, code, wParam, lParam);
        return 1;
    }

    HWND m_hHost;
    HHOOK m_hHook = nullptr;
};

class PlotPopupTest : public testing::Test {
protected:
    // Runs the host with a plot of fullScale/2 everywhere and 5 divisions.
    INT_PTR Run(bool bZoom, const std::function<void(UiDriver&, HWND hHost, HWND hPlot)>& script)
    {
        host.onInit = [&](PlotHostDlg& d) {
            d.m_graph.m_nFullScale = kFullScale;
            d.m_graph.m_nDivisions = 5;
            d.m_graph.m_bZoomOnDblClk = bZoom ? 1 : 0;
            d.m_graph.PlotTrace(Flat(kPlotWidth, kFullScale / 2), CSumBuf::ResizeMin);
        };
        return RunModalScript([&] { return host.DoModal(); },
                              [&](UiDriver& ui) {
                                  HWND h = ui.WaitForDialog("Plot Host");
                                  script(ui, h, ui.Control(h, IDC_PLOT_HOST_GRAPH));
                                  ui.Click(h, IDCANCEL);
                              });
    }

    // Does the enlarged view's plot show its trace on this row (column 10)?
    bool PopupRowIs(UiDriver& ui, HWND hHost, int row)
    {
        return ui.WaitFor(
            [&] {
                bool ok = false;
                RunOnUi(hHost, [&] {
                    CGraphViewEasy* p = host.m_graph.m_pPopup;
                    ok = p && p->m_graph.GetBackBufferPixel(10, row) == kGraphTraceColor;
                });
                return ok;
            },
            ui.Timeout());
    }

    // The state of the opener once the view has gone.
    void ExpectOpenerForgotTheView(HWND hHost)
    {
        bool bTimerLeft = true;
        CGraphViewEasy* pPopup = (CGraphViewEasy*)1;
        RunOnUi(hHost, [&] {
            bTimerLeft = ::KillTimer(host.m_graph.m_hWnd, CDrawGraph::TimerPopupRefresh) != FALSE;
            pPopup = host.m_graph.m_pPopup;
        });
        EXPECT_FALSE(bTimerLeft);
        EXPECT_EQ(nullptr, pPopup);
    }

    PlotHostDlg host;
};

} // namespace

TEST_F(PlotPopupTest, DoubleClickDoesNothingUntilZoomIsAllowed)
{
    EXPECT_EQ(0, CDrawGraph().m_bZoomOnDblClk);
    Run(false, [&](UiDriver& ui, HWND h, HWND hPlot) {
        PostMouse(ui, hPlot, WM_LBUTTONDBLCLK, 20, 20);
        EXPECT_TRUE(ui.IsEnabled(h));
        bool bOpen = true;
        RunOnUi(h, [&] { bOpen = host.m_graph.m_pPopup != nullptr; });
        EXPECT_FALSE(bOpen);
    });
}

TEST_F(PlotPopupTest, TheViewShowsThePlotsDataAndFollowsIt)
{
    Run(true, [&](UiDriver& ui, HWND h, HWND hPlot) {
        PostMouse(ui, hPlot, WM_LBUTTONDBLCLK, 20, 20);
        HWND hView = WaitForGraphView(ui);
        EXPECT_FALSE(ui.IsEnabled(h));
        HWND hViewPlot = ui.Control(hView, IDC_GRAPH_VIEW_PLOT);
        RECT rc;
        GetClientRect(hViewPlot, &rc);
        const int viewHeight = rc.bottom;
        ASSERT_GT(viewHeight, 10);
        EXPECT_TRUE(PopupRowIs(ui, h, viewHeight / 2 - 1));
        int nDivisions = 0;
        COLORREF firstLine = 0;
        RunOnUi(h, [&] {
            CDrawGraph& g = host.m_graph.m_pPopup->m_graph;
            nDivisions = g.m_nDivisions;
            firstLine = g.GetBackBufferPixel(GraphGridLineX(1, g.m_rcClient.Width(), 5), viewHeight / 4);
        });
        EXPECT_EQ(5, nDivisions);
        EXPECT_EQ(kGraphGridColor, firstLine);

        // New data of the plot reach the view through its refresh timer.
        RunOnUi(h, [&] { host.m_graph.PlotTrace(Flat(kPlotWidth, kFullScale), CSumBuf::ResizeMin); });
        EXPECT_TRUE(PopupRowIs(ui, h, 0));
        RunOnUi(h, [&] { host.m_graph.PlotTrace(Flat(kPlotWidth, 0), CSumBuf::ResizeMin); });
        EXPECT_TRUE(PopupRowIs(ui, h, viewHeight - 1));

        ui.PressKey(hView, VK_ESCAPE);
        ui.WaitUntilClosed(hView);
        ExpectOpenerForgotTheView(h);
    });
}

TEST_F(PlotPopupTest, DoubleClickOnTheViewsPlotClosesIt)
{
    Run(true, [&](UiDriver& ui, HWND h, HWND hPlot) {
        PostMouse(ui, hPlot, WM_LBUTTONDBLCLK, 20, 20);
        HWND hView = WaitForGraphView(ui);
        PostMouse(ui, ui.Control(hView, IDC_GRAPH_VIEW_PLOT), WM_LBUTTONDBLCLK, 30, 30);
        ui.WaitUntilClosed(hView);
        ExpectOpenerForgotTheView(h);
        // It opens again.
        PostMouse(ui, hPlot, WM_LBUTTONDBLCLK, 20, 20);
        hView = WaitForGraphView(ui);
        ui.PressKey(hView, VK_ESCAPE);
        ui.WaitUntilClosed(hView);
    });
}

TEST_F(PlotPopupTest, DraggingThePlotOrTheViewMovesTheView)
{
    Run(true, [&](UiDriver& ui, HWND h, HWND hPlot) {
        RealMouseIgnored onlyPosted(h);
        ASSERT_TRUE(onlyPosted.Active());
        // The plot of the host does not move its dialog.
        RECT hostBefore, hostAfter;
        GetWindowRect(h, &hostBefore);
        PostMouse(ui, hPlot, WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
        PostMouse(ui, hPlot, WM_MOUSEMOVE, 40, 30, MK_LBUTTON);
        PostMouse(ui, hPlot, WM_LBUTTONUP, 40, 30);
        GetWindowRect(h, &hostAfter);
        EXPECT_EQ(hostBefore.left, hostAfter.left);
        EXPECT_EQ(hostBefore.top, hostAfter.top);

        PostMouse(ui, hPlot, WM_LBUTTONDBLCLK, 20, 20);
        HWND hView = WaitForGraphView(ui);
        HWND hViewPlot = ui.Control(hView, IDC_GRAPH_VIEW_PLOT);
        RECT a, b, c;
        GetWindowRect(hView, &a);
        PostMouse(ui, hViewPlot, WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
        EXPECT_EQ(hViewPlot, CaptureOf(h));
        PostMouse(ui, hViewPlot, WM_MOUSEMOVE, 30, 25, MK_LBUTTON);
        GetWindowRect(hView, &b);
        EXPECT_EQ(a.left + 20, b.left);
        EXPECT_EQ(a.top + 15, b.top);
        EXPECT_EQ(a.right - a.left, b.right - b.left);
        PostMouse(ui, hViewPlot, WM_LBUTTONUP, 30, 25);
        EXPECT_EQ(nullptr, CaptureOf(h));
        // After the button is up, moving does nothing.
        PostMouse(ui, hViewPlot, WM_MOUSEMOVE, 60, 60);
        GetWindowRect(hView, &c);
        EXPECT_EQ(b.left, c.left);
        EXPECT_EQ(b.top, c.top);

        // The view's own client area.
        PostMouse(ui, hView, WM_LBUTTONDOWN, 2, 2, MK_LBUTTON);
        PostMouse(ui, hView, WM_MOUSEMOVE, 0, 12, MK_LBUTTON);
        PostMouse(ui, hView, WM_LBUTTONUP, 0, 12);
        GetWindowRect(hView, &c);
        EXPECT_EQ(b.left - 2, c.left);
        EXPECT_EQ(b.top + 10, c.top);

        ui.PressKey(hView, VK_ESCAPE);
        ui.WaitUntilClosed(hView);
    });
}
