/*
 * Turns a horizontal scroll code into a new thumb position and applies it to a bar.
 * ScrollBarPosition does only the arithmetic, with no window, while ScrollTo reads the bar's range
 * and position, asks ScrollBarPosition for the new one and sets it with redraw.
 */
#include "DataScrollBar.h"

BOOL ScrollBarPosition(UINT nSBCode, int nThumb, int nPos, int nMin, int nMax, int* pnNewPos)
{
    // Example: a range of 0 to 255 gives a page of 25; a range of 0 to 5 gives 0, which is raised
    // to 1.
    int nPage = (nMax - nMin) / 10;
    if (nPage < 1)
        nPage = 1;
    int n = nPos;
    switch (nSBCode) {
    case SB_LINELEFT:
        n = nPos - 1;
        if (n <= nMin)
            n = nMin;
        break;
    case SB_LINERIGHT:
        n = nPos + 1;
        if (n >= nMax)
            n = nMax;
        break;
    case SB_PAGELEFT:
        n = nPos - nPage;
        if (n <= nMin)
            n = nMin;
        break;
    case SB_PAGERIGHT:
        n = nPos + nPage;
        if (n >= nMax)
            n = nMax;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The thumb position is taken as given, with no clamping to the range.
        n = nThumb;
        break;
    case SB_LEFT:
        n = nMin;
        break;
    case SB_RIGHT:
        n = nMax;
        break;
    default:
        return FALSE;
    }
    *pnNewPos = n;
    return TRUE;
}

void CDataScrollBar::ScrollTo(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    // A bar without a window has no range to read, so nothing moves.
    if (!pScrollBar || !pScrollBar->m_hWnd)
        return;
    int nMin = 0, nMax = 0;
    pScrollBar->GetScrollRange(&nMin, &nMax);
    int nNew = 0;
    if (ScrollBarPosition(nSBCode, (int)nPos, pScrollBar->GetScrollPos(), nMin, nMax, &nNew))
        pScrollBar->SetScrollPos(nNew, TRUE);
}
