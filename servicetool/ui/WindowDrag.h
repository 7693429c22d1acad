#pragma once
// Moving a window by dragging with the left button: the mouse is captured
// while the button is down, and the window follows so that the point where
// the button went down stays under the mouse.
#include "CWnd.h"

class CWindowDrag {
public:
    // Button down at point (client coordinates of pCapture).
    void Begin(CWnd* pCapture, CPoint point);
    // Mouse at point (same coordinates): moves pTarget by the distance from
    // where the drag began, keeping its size. FALSE when no drag runs.
    BOOL Move(CWnd* pTarget, CPoint point);
    // Button up: releases the capture.
    void End();
    // The capture went elsewhere: the drag is over.
    void Lost() { m_bCaptured = FALSE; }
    BOOL IsDragging() const { return m_bCaptured; }

private:
    BOOL m_bCaptured = FALSE;
    CPoint m_ptDown;
};
