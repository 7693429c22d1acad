/*
 * Holds a memory DC and bitmap the size of the client area, filled with the button-face colour and
 * copied to the screen on paint. Release puts the DC's original object back before deleting the
 * bitmap and the DC, and runs on refill, destroy and destruction.
 */
#include "GraphMemory.h"

CGraphMemory::~CGraphMemory()
{
    Release();
}

void CGraphMemory::Release()
{
    m_selected.Restore();
    m_bitmap.DeleteObject();
    m_dc.DeleteDC();
    m_size = CSize();
}

BOOL CGraphMemory::Fill()
{
    if (!m_hWnd)
        return FALSE;
    Release();
    CRect rc;
    GetClientRect(&rc);
    // An empty client area leaves no picture, so OnPaint draws nothing.
    if (rc.IsRectEmpty())
        return FALSE;
    CClientDC dc(this);
    if (!m_dc.CreateCompatibleDC(&dc))
        return FALSE;
    if (!m_bitmap.CreateCompatibleBitmap(&dc, rc.Width(), rc.Height())) {
        m_dc.DeleteDC();
        return FALSE;
    }
    m_selected.Select(m_dc, m_bitmap);
    m_dc.FillSolidRect(&rc, ::GetSysColor(COLOR_BTNFACE));
    m_size = rc.Size();
    Invalidate(TRUE);
    return TRUE;
}

void CGraphMemory::OnPaint()
{
    CPaintDC dc(this);
    if (m_dc.m_hDC)
        dc.BitBlt(0, 0, m_size.cx, m_size.cy, &m_dc, 0, 0, SRCCOPY);
}

void CGraphMemory::OnDestroy()
{
    Release();
    CStatic::OnDestroy();
}
