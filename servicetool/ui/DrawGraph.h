#pragma once
// CDrawGraph: a line plot of one or three sensor lines on a static control.
// Drawing goes into a back buffer (a memory bitmap of the client size) and
// reaches the screen only on paint, so a plot refreshed every 100 ms does
// not flicker. Only the window's own thread draws and paints: the back
// buffer needs no lock.
//
// The plot shows a black field with a white frame, m_nDivisions - 1 red
// grid lines, and the data resized to one value per pixel column, where 0
// lies on the bottom row and m_nFullScale on the top row. Double-click (with
// m_bZoomOnDblClk) opens the same plot enlarged in a CGraphViewEasy.
#include "CDC.h"
#include "CWnd.h"
#include "GdiObjects.h"
#include "GdiSelection.h"
#include "SumBuf.h"
#include "WindowDrag.h"

#include <vector>

class CGraphViewEasy;

// Colours of the plot.
const COLORREF kGraphBackColor = RGB(0, 0, 0);
const COLORREF kGraphFrameColor = RGB(255, 255, 255);
const COLORREF kGraphGridColor = RGB(255, 0, 0);
const COLORREF kGraphTraceColor = RGB(255, 255, 0);
const COLORREF kGraphRedColor = RGB(255, 0, 0);
const COLORREF kGraphGreenColor = RGB(0, 255, 0);
const COLORREF kGraphBlueColor = RGB(0, 0, 255);

// x of grid line i of nDivisions across nWidth pixels.
int GraphGridLineX(int i, int nWidth, int nDivisions);
// The polyline of one trace: (0, y0) and then (i, yi) for each of the
// nWidth columns, where the data resized with nResizeMode (a CSumBuf mode)
// give v = value * nHeight / nFullScale and y = nHeight - v - 1, kept on
// rows 0 .. nHeight - 1. Empty for empty data, a full scale that is not
// positive or an empty field.
std::vector<POINT> GraphTracePoints(const CSumBuf& data, int nWidth, int nHeight, int nFullScale, int nResizeMode);

class CDrawGraph : public CWnd {
public:
    enum { TimerPopupRefresh = 140 };

    CDrawGraph() = default;
    ~CDrawGraph() override;

    // Creates the back buffer of the current client size; the owning dialog
    // calls it once after the control exists.
    BOOL CreateBackBuffer();
    // Grid and one yellow trace; keeps a copy of the data in m_data.
    // nLabel is accepted for callers that pass a marker; none is drawn.
    void PlotTrace(const CSumBuf& data, int nResizeMode, int nLabel = 0);
    // Grid and the red, green and blue traces; only the first, in yellow,
    // when the second and third are empty.
    void PlotTraces(const CSumBuf& first, const CSumBuf& second, const CSumBuf& third, int nResizeMode);
    // The empty grid.
    void DrawGrid();
    // A pixel of the back buffer; CLR_INVALID outside it or without one.
    COLORREF GetBackBufferPixel(int x, int y);

    CRect m_rcClient;             // client rectangle of the back buffer
    int m_nDivisions = 100;
    int m_nFullScale = 0;
    CSumBuf m_data;               // last data of a one-trace plot
    int m_bZoomOnDblClk = 0;
    int m_bInPopup = 0;
    int m_bDragMovesOwner = 0;
    CGraphViewEasy* m_pPopup = nullptr;

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnPaint() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonDblClk(UINT nFlags, CPoint point) override;
    void OnCaptureChanged(CWnd* pWnd) override;

private:
    // Draws one trace into the back buffer.
    void DrawTrace(const CSumBuf& data, int nResizeMode, COLORREF color);
    // Runs the enlarged view modally and feeds it the data while it is open.
    void OpenPopup();
    // The owner window, or the parent for a window without one.
    CWnd* OwnerOrParent() const;
    void ReleaseBackBuffer();

    CDC m_dcBack;
    CBitmap m_bmBack;
    // What m_dcBack held before the back buffer, put back before either goes.
    CGdiSelection m_backSelected;
    CWindowDrag m_drag;
};
