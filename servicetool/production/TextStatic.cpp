/*
 * Draws m_strText itself and answers the text and font queries from the same string and font, so
 * what is read matches what is shown.
 */
#include "TextStatic.h"
#include "CDC.h"
#include "GdiSelection.h"

#include <cstring>

void CTextStatic::SetText(LPCSTR lpszText)
{
    // A null text becomes empty, and a repaint is asked for only once the window exists.
    m_strText = lpszText ? lpszText : "";
    if (m_hWnd)
        Invalidate();
}

HFONT CTextStatic::DrawingFont()
{
    if (!m_Font.GetSafeHandle()) {
        // A negative height asks for a 36-point character height: at 96 pixels per inch,
        // MulDiv(36, 96, 72) is 48, so the height is -48.
        const int height = -::MulDiv(36, ::GetDeviceCaps(CClientDC(nullptr), LOGPIXELSY), 72);
        m_Font.CreateFont(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH, "MS UI Gothic");
    }
    return m_Font.GetSafeHandle();
}

void CTextStatic::OnPaint()
{
    CPaintDC dc(this);
    if (!dc.m_hDC)
        return;
    ::SetBkMode(dc, TRANSPARENT);
    CGdiSelection font(dc, DrawingFont());
    // DrawText is called without DT_SINGLELINE, so the text breaks at its line breaks; DT_NOPREFIX
    // keeps "&" visible.
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    ::DrawTextA(dc, m_strText, m_strText.GetLength(), &rc, DT_LEFT | DT_TOP | DT_NOPREFIX);
}

BOOL CTextStatic::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    // Each handled message returns TRUE, so the base class is not asked for its own answer.
    case WM_GETTEXTLENGTH:
        *pResult = m_strText.GetLength();
        return TRUE;
    case WM_GETTEXT: {
        // As a window's text is read: at most the buffer less its
        // terminating zero, the count copied.
        char* pBuffer = reinterpret_cast<char*>(lParam);
        const size_t nRoom = (size_t)wParam;
        size_t n = 0;
        if (pBuffer && nRoom) {
            // With a 10-byte buffer and 15 characters, n is 9, the zero goes at index 9 and 9 is
            // answered. A zero-size buffer gets nothing, and 0 is answered.
            n = (size_t)m_strText.GetLength() < nRoom - 1 ? (size_t)m_strText.GetLength() : nRoom - 1;
            std::memcpy(pBuffer, (LPCSTR)m_strText, n);
            pBuffer[n] = '\0';
        }
        *pResult = (LRESULT)n;
        return TRUE;
    }
    case WM_GETFONT:
        *pResult = (LRESULT)DrawingFont();
        return TRUE;
    default:
        return CStatic::OnWndMsg(message, wParam, lParam, pResult);
    }
}
