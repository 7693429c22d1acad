/*
 * Remembers what SelectObject replaced so Restore can put it back, leaving the guard empty again.
 */
#include "GdiSelection.h"
#include "CDC.h"
#include "GdiObjects.h"

BOOL CGdiSelection::Select(HDC hDC, HGDIOBJ hObject)
{
    Restore();
    if (!hDC || !hObject)
        return FALSE;
    HGDIOBJ hReplaced = ::SelectObject(hDC, hObject);
    // SelectObject answers null or HGDI_ERROR on failure; either way nothing was selected.
    if (!hReplaced || hReplaced == HGDI_ERROR)
        return FALSE;
    m_hDC = hDC;
    m_hReplaced = hReplaced;
    return TRUE;
}

BOOL CGdiSelection::Select(CDC& dc, CGdiObject& object)
{
    return Select(dc.m_hDC, object.m_hObject);
}

void CGdiSelection::Restore()
{
    if (!m_hDC)
        return;
    ::SelectObject(m_hDC, m_hReplaced);
    m_hDC = nullptr;
    m_hReplaced = nullptr;
}
