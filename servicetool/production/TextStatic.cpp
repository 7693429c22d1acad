#include "TextStatic.h"
#include "CDC.h"
#include "GdiSelection.h"

void CTextStatic::SetText(LPCSTR lpszText)
{
    m_strText = lpszText ? lpszText : "";
    if (m_hWnd)
        Invalidate();
}

void CTextStatic::OnPaint()
{
    CPaintDC dc(this);
    if (!dc.m_hDC)
        return;
    if (!m_Font.GetSafeHandle()) {
        const int height = -::MulDiv(36, ::GetDeviceCaps(CClientDC(nullptr), LOGPIXELSY), 72);
        m_Font.CreateFont(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH, "MS UI Gothic");
    }
    ::SetBkMode(dc, TRANSPARENT);
    CGdiSelection font(dc, m_Font.GetSafeHandle());
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    ::DrawTextA(dc, m_strText, m_strText.GetLength(), &rc, DT_LEFT | DT_TOP | DT_NOPREFIX);
}
