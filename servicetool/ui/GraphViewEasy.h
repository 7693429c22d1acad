#pragma once
// CGraphViewEasy: the enlarged view of a plot, run modally by the plot that
// was double-clicked. That plot hands over its data through m_graph.m_data
// whenever m_nPending has dropped to 0; the view's 100 ms timer draws what
// is pending. Dragging the view (or its plot) moves it; a double-click on
// its plot or Esc closes it.
#include "CDialog.h"
#include "DrawGraph.h"
#include "GraphMemory.h"
#include "TulmoToolIIResource.h"
#include "WindowDrag.h"

class CGraphViewEasy : public CDialog {
public:
    enum { IDD = IDD_GRAPH_VIEW_EASY };
    enum { TimerRedraw = 120 };

    explicit CGraphViewEasy(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;

    CDrawGraph m_graph;
    CGraphMemory m_memory;
    // Hand-overs not yet drawn (changed with interlocked operations).
    volatile LONG m_nPending = 0;

protected:
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnCaptureChanged(CWnd* pWnd) override;

private:
    CWindowDrag m_drag;
};
