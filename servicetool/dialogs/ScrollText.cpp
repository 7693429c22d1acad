/*
 * Mirrors the position of the preceding scroll bar into this static text on each timer tick.
 */
#include "ScrollText.h"

#include <cstdio>

void CScrollText::PreSubclassWindow()
{
    CWnd::PreSubclassWindow();
    SetTimer(TimerId, TimerPeriod);
}

void CScrollText::OnTimer(UINT_PTR nIDEvent)
{
    HWND hPrev = ::GetWindow(m_hWnd, GW_HWNDPREV);
    char szClass[16] = "";
    // Class names longer than the 16-byte buffer are cut off and so never match "ScrollBar".
    if (hPrev && ::GetClassNameA(hPrev, szClass, sizeof szClass) && lstrcmpiA(szClass, "ScrollBar") == 0) {
        const int nPos = ::GetScrollPos(hPrev, SB_CTL);
        if (nPos != m_nLastPos) {
            char text[16];
            snprintf(text, sizeof text, "%d", nPos);
            SetWindowText(text);
            m_nLastPos = nPos;
        }
    }
    CWnd::OnTimer(nIDEvent);
}
