/*
 * Begin captures the mouse and keeps the press point; each Move shifts the target by the mouse's
 * offset from that point, until End or Lost.
 */
#include "WindowDrag.h"

void CWindowDrag::Begin(CWnd* pCapture, CPoint point)
{
    m_ptDown = point;
    pCapture->SetCapture();
    m_bCaptured = TRUE;
}

BOOL CWindowDrag::Move(CWnd* pTarget, CPoint point)
{
    if (!m_bCaptured || !pTarget || !pTarget->m_hWnd)
        return FALSE;
    const CSize delta = point - m_ptDown;
    if (delta.cx == 0 && delta.cy == 0)
        return TRUE;
    CRect rc;
    pTarget->GetWindowRect(&rc);
    rc.OffsetRect(delta);
    // A child window is placed in its parent's client coordinates, so the screen rectangle is
    // mapped there first.
    if (pTarget->GetStyle() & WS_CHILD)
        ::MapWindowPoints(nullptr, ::GetParent(pTarget->m_hWnd), (LPPOINT)&rc, 2);
    pTarget->SetWindowPos(nullptr, rc.left, rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

void CWindowDrag::End()
{
    if (!m_bCaptured)
        return;
    m_bCaptured = FALSE;
    ::ReleaseCapture();
}
