/*
 * Sets up the enlarged view by subclassing the plot and background statics. While a hand-over is
 * pending, a 100 ms timer redraws the plot from its own m_data. The window moves with the mouse
 * through CWindowDrag, and the plot is flagged so that its own clicks act on this popup.
 */
#include "GraphViewEasy.h"

CGraphViewEasy::CGraphViewEasy(CWnd* pParent) : CDialog(IDD, pParent) {}

BOOL CGraphViewEasy::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_graph.SubclassDlgItem(IDC_GRAPH_VIEW_PLOT, this);
    m_memory.SubclassDlgItem(IDC_GRAPH_VIEW_MEMORY, this);
    m_graph.m_bInPopup = 1;
    m_graph.m_bDragMovesOwner = 1;
    m_graph.m_bZoomOnDblClk = 1;
    // The back buffer is created after subclassing, so it takes the plot control's client size.
    m_graph.CreateBackBuffer();
    SetTimer(TimerRedraw, 100);
    m_memory.Fill();
    return TRUE;
}

void CGraphViewEasy::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TimerRedraw) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    // Each tick draws at most once and takes back one hand-over. When m_nPending reaches 0 again,
    // the plot that opened the view may hand over new data.
    if (!m_graph.m_data.IsEmpty() && m_nPending != 0) {
        m_graph.PlotTrace(m_graph.m_data, CSumBuf::ResizeMin);
        ::InterlockedDecrement(&m_nPending);
    }
}

void CGraphViewEasy::OnDestroy()
{
    KillTimer(TimerRedraw);
    CDialog::OnDestroy();
}

void CGraphViewEasy::OnLButtonDown(UINT, CPoint point)
{
    m_drag.Begin(this, point);
}

void CGraphViewEasy::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_drag.Move(this, point))
        CDialog::OnMouseMove(nFlags, point);
}

void CGraphViewEasy::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_drag.IsDragging()) {
        m_drag.End();
        return;
    }
    CDialog::OnLButtonUp(nFlags, point);
}

void CGraphViewEasy::OnCaptureChanged(CWnd* pWnd)
{
    // Losing capture to another window ends a drag that is in progress.
    if (pWnd != this)
        m_drag.Lost();
    CDialog::OnCaptureChanged(pWnd);
}
