// The bitmap statics on the screen: white is left out so the dialog shows
// through, the other colours are painted; id 0 paints nothing.
#include "PlotHost.h"

#include <gtest/gtest.h>

namespace {

class BitmapStaticsTest : public testing::Test {
protected:
    void Show()
    {
        ASSERT_TRUE(host.Create(IDD_PLOT_HOST));
        host.ShowWindow(SW_SHOW);
        host.UpdateWindow();
        PumpMessages();
    }
    void TearDown() override { host.DestroyWindow(); }

    // A screen pixel of control id, in its client coordinates.
    COLORREF Pixel(int id, int x, int y)
    {
        HWND hCtrl = GetDlgItem(host.m_hWnd, id);
        POINT pt = {x, y};
        MapWindowPoints(hCtrl, host.m_hWnd, &pt, 1);
        HDC hdc = GetDC(host.m_hWnd);
        COLORREF c = GetPixel(hdc, pt.x, pt.y);
        ReleaseDC(host.m_hWnd, hdc);
        return c;
    }
    // The dialog's own background beside the controls.
    COLORREF Background()
    {
        RECT rc;
        GetClientRect(host.m_hWnd, &rc);
        HDC hdc = GetDC(host.m_hWnd);
        COLORREF c = GetPixel(hdc, rc.right - 4, rc.bottom / 3);
        ReleaseDC(host.m_hWnd, hdc);
        return c;
    }

    PlotHostDlg host;
};

} // namespace

TEST_F(BitmapStaticsTest, BitmapsPaintWithWhiteTransparent)
{
    EXPECT_EQ((UINT)CBitmapDraw::DefaultBitmapId, CBitmapDraw().m_nBitmapId);
    EXPECT_EQ(203u, CBitmapDraw().m_nBitmapId);
    host.m_bitmapDraw.m_nBitmapId = IDB_PLOT_WHITE_RED;
    Show();
    const COLORREF back = Background();
    ASSERT_NE(CLR_INVALID, back);
    ASSERT_NE(RGB(255, 255, 255), back);
    // White left half, red right half (16 x 12).
    EXPECT_EQ(back, Pixel(IDC_PLOT_HOST_BITMAP_DRAW, 2, 5));
    EXPECT_EQ(RGB(255, 0, 0), Pixel(IDC_PLOT_HOST_BITMAP_DRAW, 12, 5));
    // Past the bitmap's own size nothing is painted.
    EXPECT_EQ(back, Pixel(IDC_PLOT_HOST_BITMAP_DRAW, 20, 5));
    // White top half, blue bottom half.
    EXPECT_EQ(back, Pixel(IDC_PLOT_HOST_TRANSPARENT, 5, 2));
    EXPECT_EQ(RGB(0, 0, 255), Pixel(IDC_PLOT_HOST_TRANSPARENT, 5, 9));
    // Id 0: nothing.
    for (int x = 0; x < 16; x += 3)
        EXPECT_EQ(back, Pixel(IDC_PLOT_HOST_NONE, x, 6)) << x;
}

TEST_F(BitmapStaticsTest, SetBitmapIdBeforeTheFirstPaintChangesThePicture)
{
    host.m_none.SetBitmapId(IDB_PLOT_WHITE_RED);
    host.m_transparent.SetBitmapId(0);
    Show();
    EXPECT_EQ(RGB(255, 0, 0), Pixel(IDC_PLOT_HOST_NONE, 12, 5));
    EXPECT_NE(RGB(0, 0, 255), Pixel(IDC_PLOT_HOST_TRANSPARENT, 5, 9));
    // Repainting paints the same picture again.
    InvalidateRect(GetDlgItem(host.m_hWnd, IDC_PLOT_HOST_NONE), nullptr, TRUE);
    host.UpdateWindow();
    UpdateWindow(GetDlgItem(host.m_hWnd, IDC_PLOT_HOST_NONE));
    PumpMessages();
    EXPECT_EQ(RGB(255, 0, 0), Pixel(IDC_PLOT_HOST_NONE, 12, 5));
}
