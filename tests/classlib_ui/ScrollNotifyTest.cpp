// A scroll notification reaches OnHScroll / OnVScroll with the control as a
// real scroll-bar object (its own one when it has one), whatever the control
// is, and with null for the window's own scroll bars.
#include "CWnd.h"
#include "StdCtrls.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

class CScrollWatcher : public CWnd {
public:
    CScrollBar* pLast = nullptr;
    bool bReal = false;  // the pointer is a CScrollBar object, not a cast
    UINT nCode = 0;
    int nCalls = 0;

protected:
    void OnHScroll(UINT nSBCode, UINT, CScrollBar* pBar) override { Note(nSBCode, pBar); }
    void OnVScroll(UINT nSBCode, UINT, CScrollBar* pBar) override { Note(nSBCode, pBar); }

private:
    void Note(UINT nSBCode, CScrollBar* pBar)
    {
        ++nCalls;
        nCode = nSBCode;
        pLast = pBar;
        bReal = pBar && dynamic_cast<CScrollBar*>(static_cast<CWnd*>(pBar)) == pBar;
    }
};

struct ScrollCase {
    const char* className;
    DWORD style;
    UINT message;
};

void PrintTo(const ScrollCase& c, std::ostream* os)
{
    *os << c.className << (c.message == WM_HSCROLL ? " WM_HSCROLL" : " WM_VSCROLL");
}

class ScrollNotifyTest : public ::testing::TestWithParam<ScrollCase> {
protected:
    void SetUp() override
    {
        INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES};
        InitCommonControlsEx(&icc);
        hParent = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                  nullptr);
        ASSERT_NE(nullptr, hParent);
        ASSERT_TRUE(watcher.SubclassWindow(hParent));
        const ScrollCase& c = GetParam();
        hChild = CreateWindowExA(0, c.className, "", WS_CHILD | c.style, 0, 0, 100, 20, hParent, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(nullptr, hChild);
    }
    void TearDown() override
    {
        if (hParent)
            DestroyWindow(hParent);
    }

    CScrollWatcher watcher;
    HWND hParent = nullptr;
    HWND hChild = nullptr;
};

} // namespace

TEST_P(ScrollNotifyTest, ControlArrivesAsARealScrollBar)
{
    const ScrollCase& c = GetParam();
    SendMessageA(hParent, c.message, SB_LINEDOWN, (LPARAM)hChild);
    ASSERT_EQ(1, watcher.nCalls);
    EXPECT_EQ((UINT)SB_LINEDOWN, watcher.nCode);
    ASSERT_NE(nullptr, watcher.pLast);
    EXPECT_EQ(hChild, watcher.pLast->m_hWnd);
    EXPECT_TRUE(watcher.bReal);

    // A control with a scroll-bar object of its own arrives as that object.
    CScrollBar own;
    ASSERT_TRUE(own.SubclassWindow(hChild));
    SendMessageA(hParent, c.message, SB_LINEUP, (LPARAM)hChild);
    EXPECT_EQ(&own, watcher.pLast);
    own.UnsubclassWindow();

    // The window's own scroll bar names no control.
    SendMessageA(hParent, c.message, SB_LINEUP, 0);
    EXPECT_EQ(nullptr, watcher.pLast);
    EXPECT_EQ(3, watcher.nCalls);
}

INSTANTIATE_TEST_SUITE_P(Controls, ScrollNotifyTest,
                         ::testing::Values(ScrollCase{"SCROLLBAR", SBS_HORZ, WM_HSCROLL},
                                           ScrollCase{"SCROLLBAR", SBS_VERT, WM_VSCROLL},
                                           ScrollCase{TRACKBAR_CLASSA, TBS_HORZ, WM_HSCROLL}),
                         [](const ::testing::TestParamInfo<ScrollCase>& info) {
                             return std::string(info.param.className[0] == 'S' ? "ScrollBar" : "Slider") +
                                    (info.param.message == WM_HSCROLL ? "H" : "V");
                         });
