/*
 * Draws the plot into a memory back buffer and copies that buffer to the window on paint. Each
 * plot redraws the whole grid over the buffer, then the traces, then invalidates. A resize swaps
 * in a bitmap of the new size that keeps the old picture. A double-click opens a modal popup of
 * the same plot; a 100 ms timer copies m_data into the popup's graph whenever its m_nPending is
 * zero. With m_bDragMovesOwner set, a drag moves the owner or parent window.
 */
#include "DrawGraph.h"
#include "GraphViewEasy.h"

int GraphGridLineX(int i, int nWidth, int nDivisions)
{
    return nDivisions > 0 ? (int)((long long)i * nWidth / nDivisions) : 0;
}

std::vector<POINT> GraphTracePoints(const CSumBuf& data, int nWidth, int nHeight, int nFullScale, int nResizeMode)
{
    std::vector<POINT> points;
    // Empty data, or a zero or negative full scale, width or height, gives no points, so nothing
    // is drawn.
    if (data.IsEmpty() || nFullScale <= 0 || nWidth <= 0 || nHeight <= 0)
        return points;
    CSumBuf line(data);
    // Brought to one value per column by CSumBuf::Resize in the given mode.
    line.Resize(nWidth, nResizeMode);
    points.reserve((size_t)nWidth + 1);
    auto rowOf = [&](int i) {
        // 64 bits: a value times the height must not wrap.
        const long long v = (long long)line[i] * nHeight / nFullScale;
        // Row 0 is the top. With height 100 and full scale 1000, value 250 gives v 25 and row 74,
        // value 0 gives row 99, and value 1000 gives -1, clamped to 0.
        long long y = nHeight - v - 1;
        if (y < 0)
            y = 0;
        if (y > nHeight - 1)
            y = nHeight - 1;
        return (LONG)y;
    };
    // Column 0 comes twice, so the line has nWidth + 1 points, as reserved.
    points.push_back({0, rowOf(0)});
    for (int i = 0; i < nWidth; ++i)
        points.push_back({i, rowOf(i)});
    return points;
}

CDrawGraph::~CDrawGraph()
{
    ReleaseBackBuffer();
}

void CDrawGraph::ReleaseBackBuffer()
{
    // The original bitmap goes back into the context first, because GDI does not delete a bitmap
    // that is still selected into a DC.
    m_backSelected.Restore();
    m_bmBack.DeleteObject();
    m_dcBack.DeleteDC();
}

BOOL CDrawGraph::CreateBackBuffer()
{
    // Without a window there is no client size to take.
    if (!m_hWnd)
        return FALSE;
    ReleaseBackBuffer();
    CRect rc;
    GetClientRect(&rc);
    CClientDC dc(this);
    if (!m_dcBack.CreateCompatibleDC(&dc))
        return FALSE;
    // A zero or negative client size becomes 1, so a buffer exists even before the window has a
    // size.
    if (!m_bmBack.CreateCompatibleBitmap(&dc, rc.Width() > 0 ? rc.Width() : 1, rc.Height() > 0 ? rc.Height() : 1)) {
        // Deleting the context again leaves m_hDC null, which every other method takes to mean
        // there is no buffer.
        m_dcBack.DeleteDC();
        return FALSE;
    }
    m_backSelected.Select(m_dcBack, m_bmBack);
    m_dcBack.FillSolidRect(&rc, kGraphBackColor);
    // Later plots, paints and pixel reads use this size, not the window's current one.
    m_rcClient = rc;
    return TRUE;
}

COLORREF CDrawGraph::GetBackBufferPixel(int x, int y)
{
    // Returns CLR_INVALID when there is no buffer or the point lies outside it.
    if (!m_dcBack.m_hDC || x < 0 || y < 0 || x >= m_rcClient.Width() || y >= m_rcClient.Height())
        return CLR_INVALID;
    return m_dcBack.GetPixel(x, y);
}

void CDrawGraph::DrawGrid()
{
    if (!m_dcBack.m_hDC)
        return;
    const int w = m_rcClient.Width();
    const int h = m_rcClient.Height();
    // The grid is composed in a separate bitmap and copied over the whole buffer, which also wipes
    // the earlier traces.
    CDC dcTemp;
    CBitmap bmTemp;
    if (!dcTemp.CreateCompatibleDC(&m_dcBack) || !bmTemp.CreateCompatibleBitmap(&m_dcBack, w, h))
        return;
    CGdiSelection bitmap(dcTemp, bmTemp);
    dcTemp.FillSolidRect(0, 0, w, h, kGraphBackColor);

    // Declared before the selections, so the pens are destroyed after them.
    CPen framePen(PS_SOLID, 1, kGraphFrameColor);
    CPen gridPen(PS_SOLID, 1, kGraphGridColor);
    {
        CGdiSelection pen(dcTemp, framePen);
        // The null brush leaves the frame's inside unfilled.
        CGdiSelection brush(dcTemp, ::GetStockObject(NULL_BRUSH));
        CRect rcFrame(0, 0, w, h);
        dcTemp.Rectangle(&rcFrame);
        pen.Select(dcTemp, gridPen);
        // Lines are drawn for i = 1 to m_nDivisions - 1: 10 divisions draw 9 inner lines, and the
        // frame stands for the edges.
        for (int i = 1; i < m_nDivisions; ++i) {
            const int x = GraphGridLineX(i, w, m_nDivisions);
            dcTemp.MoveTo(x, 0);
            dcTemp.LineTo(x, h);
        }
    }

    m_dcBack.BitBlt(0, 0, w, h, &dcTemp, 0, 0, SRCCOPY);
}

void CDrawGraph::DrawTrace(const CSumBuf& data, int nResizeMode, COLORREF color)
{
    const std::vector<POINT> points =
        GraphTracePoints(data, m_rcClient.Width(), m_rcClient.Height(), m_nFullScale, nResizeMode);
    // With no points, the buffer is left as it is.
    if (points.empty())
        return;
    CPen pen(PS_SOLID, 1, color);
    if (!m_dcBack.m_hDC)
        return;
    CGdiSelection selected(m_dcBack, pen);
    m_dcBack.Polyline(points.data(), (int)points.size());
}

void CDrawGraph::PlotTrace(const CSumBuf& data, int nResizeMode, int)
{
    // Only this single-trace path stores the data, and it is m_data that the popup receives.
    m_data.Copy(data);
    DrawGrid();
    DrawTrace(m_data, nResizeMode, kGraphTraceColor);
    if (m_hWnd)
        Invalidate(TRUE);
}

void CDrawGraph::PlotTraces(const CSumBuf& first, const CSumBuf& second, const CSumBuf& third, int nResizeMode)
{
    // Without a second and a third trace, the plot goes through the single-trace path, drawn in
    // the trace colour and stored in m_data. Otherwise three colours are drawn, and m_data keeps
    // the last single trace.
    if (second.IsEmpty() && third.IsEmpty()) {
        PlotTrace(first, nResizeMode);
        return;
    }
    DrawGrid();
    DrawTrace(first, nResizeMode, kGraphRedColor);
    DrawTrace(second, nResizeMode, kGraphGreenColor);
    DrawTrace(third, nResizeMode, kGraphBlueColor);
    if (m_hWnd)
        Invalidate(TRUE);
}

BOOL CDrawGraph::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // A static is transparent to the mouse; the plot takes its clicks.
    if (message == WM_NCHITTEST) {
        *pResult = HTCLIENT;
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, pResult);
}

void CDrawGraph::OnPaint()
{
    CPaintDC dc(this);
    // Nothing is painted before a buffer exists.
    if (m_dcBack.m_hDC)
        dc.BitBlt(0, 0, m_rcClient.Width(), m_rcClient.Height(), &m_dcBack, 0, 0, SRCCOPY);
}

void CDrawGraph::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // A zero-size window keeps the current buffer.
    if (cx <= 0 || cy <= 0)
        return;
    if (!m_dcBack.m_hDC)
        return;
    CBitmap bmNew;
    if (!bmNew.CreateCompatibleBitmap(&m_dcBack, cx, cy))
        return;
    // The last picture stays, at its place, until the next plot.
    CDC dcOld;
    if (!dcOld.CreateCompatibleDC(&m_dcBack))
        return;
    // The new bitmap takes the old one's place; m_backSelected still puts
    // back what the context held first.
    m_dcBack.SelectObject(&bmNew);
    m_dcBack.FillSolidRect(0, 0, cx, cy, kGraphBackColor);
    {
        // The old bitmap left m_dcBack when bmNew was selected into it, so it can be selected
        // here; the block limits that selection to before the bitmap is deleted.
        CGdiSelection kept(dcOld, m_bmBack);
        // Copied at its old size to the top left: a larger window shows background at the right
        // and bottom, and a smaller one cuts off the picture.
        m_dcBack.BitBlt(0, 0, m_rcClient.Width(), m_rcClient.Height(), &dcOld, 0, 0, SRCCOPY);
    }
    m_bmBack.DeleteObject();
    // m_bmBack now owns the new bitmap, which is the one m_dcBack holds.
    m_bmBack.Attach(bmNew.Detach());
    m_rcClient = CRect(0, 0, cx, cy);
}

void CDrawGraph::OnDestroy()
{
    // The popup refresh stops and the buffer is released before the window goes.
    KillTimer(TimerPopupRefresh);
    ReleaseBackBuffer();
    CWnd::OnDestroy();
}

void CDrawGraph::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TimerPopupRefresh) {
        CWnd::OnTimer(nIDEvent);
        return;
    }
    CGraphViewEasy* pPopup = m_pPopup;
    // The copy is made only after the popup has taken the previous one, and the count is raised
    // only once the copy is complete.
    if (pPopup && pPopup->m_nPending == 0) {
        pPopup->m_graph.m_data.Copy(m_data);
        ::InterlockedIncrement(&pPopup->m_nPending);
    }
}

CWnd* CDrawGraph::OwnerOrParent() const
{
    CWnd* pOwner = GetOwner();
    // The owner when set, otherwise the parent: the window that a drag moves and that a
    // double-click in the popup closes.
    return pOwner ? pOwner : GetParent();
}

void CDrawGraph::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (!m_bDragMovesOwner) {
        CWnd::OnLButtonDown(nFlags, point);
        return;
    }
    // The drag starts from the point in this window's coordinates.
    m_drag.Begin(this, point);
}

void CDrawGraph::OnMouseMove(UINT nFlags, CPoint point)
{
    // When the drag helper moved nothing, the mouse move is handled as usual.
    if (!m_drag.Move(OwnerOrParent(), point))
        CWnd::OnMouseMove(nFlags, point);
}

void CDrawGraph::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_drag.IsDragging()) {
        m_drag.End();
        return;
    }
    CWnd::OnLButtonUp(nFlags, point);
}

void CDrawGraph::OnCaptureChanged(CWnd* pWnd)
{
    // Capture taken by another window ends the drag.
    if (pWnd != this)
        m_drag.Lost();
    CWnd::OnCaptureChanged(pWnd);
}

void CDrawGraph::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    if (!m_bZoomOnDblClk) {
        CWnd::OnLButtonDblClk(nFlags, point);
        return;
    }
    if (m_bInPopup) {
        // Inside the popup a double-click closes it; posting the message lets this handler return
        // before the dialog goes.
        if (CWnd* pTarget = OwnerOrParent())
            pTarget->PostMessage(WM_CLOSE);
        return;
    }
    OpenPopup();
}

void CDrawGraph::OpenPopup()
{
    // Only one popup is open at a time.
    if (m_pPopup)
        return;
    // The dialog lives on the stack for the modal loop, and m_pPopup points to it only until
    // DoModal returns.
    CGraphViewEasy dlg(this);
    dlg.m_graph.m_nDivisions = m_nDivisions;
    dlg.m_graph.m_nFullScale = m_nFullScale;
    dlg.m_graph.m_data.Copy(m_data);
    // The first copy is already made, so the timer waits until the popup has taken it.
    dlg.m_nPending = 1;
    m_pPopup = &dlg;
    SetTimer(TimerPopupRefresh, 100);
    dlg.DoModal();
    // The window may be gone after the modal loop, in which case OnDestroy has already killed the
    // timer.
    if (m_hWnd)
        KillTimer(TimerPopupRefresh);
    m_pPopup = nullptr;
}
