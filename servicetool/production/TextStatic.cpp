#include "TextStatic.h"

CTextStatic::~CTextStatic()
{
    if (m_hFont)
        ::DeleteObject(m_hFont);
}

void CTextStatic::SetText(LPCSTR lpszText)
{
    m_strText = lpszText ? lpszText : "";
    if (m_hWnd)
        Invalidate();
}

void CTextStatic::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    if (!hdc)
        return;
    if (!m_hFont) {
        HDC hScreen = ::GetDC(nullptr);
        int height = -::MulDiv(36, ::GetDeviceCaps(hScreen, LOGPIXELSY), 72);
        ::ReleaseDC(nullptr, hScreen);
        m_hFont = ::CreateFontA(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH, "MS UI Gothic");
    }
    ::SetBkMode(hdc, TRANSPARENT);
    m_hOldFont = m_hFont ? (HFONT)::SelectObject(hdc, m_hFont) : nullptr;
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    ::DrawTextA(hdc, m_strText, m_strText.GetLength(), &rc, DT_LEFT | DT_TOP | DT_NOPREFIX);
    if (m_hOldFont)
        ::SelectObject(hdc, m_hOldFont);
    ::EndPaint(m_hWnd, &ps);
}
