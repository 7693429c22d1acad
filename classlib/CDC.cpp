/*
 * Wraps GDI device contexts. CDC keeps an HDC and a flag telling whether it must delete it. The
 * paint and client contexts attach a borrowed HDC in their constructors and hand it back to the
 * system in their destructors. Drawing calls pass straight to GDI on m_hDC.
 */
#include "CDC.h"
#include "CWnd.h"
#include "GdiObjects.h"

CDC::~CDC()
{
    DeleteDC();
}

BOOL CDC::CreateCompatibleDC(CDC* pDC)
{
    // An object that already holds a context refuses, so no handle is lost.
    if (m_hDC)
        return FALSE;
    m_hDC = ::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr);
    m_bOwnDC = m_hDC != nullptr;
    return m_hDC != nullptr;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    // An attached context is only forgotten and reported as success; the handle is cleared either
    // way.
    BOOL ok = m_bOwnDC ? ::DeleteDC(m_hDC) : TRUE;
    m_hDC = nullptr;
    m_bOwnDC = false;
    return ok;
}

BOOL CDC::Attach(HDC hDC)
{
    if (!hDC || m_hDC)
        return FALSE;
    m_hDC = hDC;
    m_bOwnDC = false;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC h = m_hDC;
    m_hDC = nullptr;
    m_bOwnDC = false;
    return h;
}

HGDIOBJ CDC::SelectObject(HGDIOBJ hObject)
{
    // A missing context or object answers null without calling GDI.
    return (m_hDC && hObject) ? ::SelectObject(m_hDC, hObject) : nullptr;
}

HGDIOBJ CDC::SelectObject(CGdiObject* pObject)
{
    return pObject ? SelectObject(pObject->m_hObject) : nullptr;
}

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop)
{
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, dwRop);
}

BOOL CDC::TransparentBlt(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                         int nSrcWidth, int nSrcHeight, UINT crTransparent)
{
    if (!pSrcDC)
        return FALSE;
    return ::GdiTransparentBlt(m_hDC, xDest, yDest, nDestWidth, nDestHeight, pSrcDC->m_hDC, xSrc, ySrc,
                               nSrcWidth, nSrcHeight, crTransparent);
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr)
{
    if (!lpRect)
        return;
    // ExtTextOut with ETO_OPAQUE and no text fills the rectangle with the background colour, which
    // is set only for this call and then restored.
    COLORREF old = ::SetBkColor(m_hDC, clr);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr)
{
    CRect rc(x, y, x + cx, y + cy);
    FillSolidRect(&rc, clr);
}

BOOL CDC::Rectangle(LPCRECT lpRect)
{
    return lpRect && ::Rectangle(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

BOOL CDC::Polyline(const POINT* lpPoints, int nCount)
{
    return ::Polyline(m_hDC, lpPoints, nCount);
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT old{};
    ::MoveToEx(m_hDC, x, y, &old);
    return CPoint(old);
}

BOOL CDC::LineTo(int x, int y)
{
    return ::LineTo(m_hDC, x, y);
}

COLORREF CDC::GetPixel(int x, int y) const
{
    return ::GetPixel(m_hDC, x, y);
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr)
{
    // BeginPaint's context is borrowed, never deleted; a null window leaves the object empty.
    if (m_hWnd)
        Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC()
{
    if (m_hWnd)
        ::EndPaint(m_hWnd, &m_ps);
    // Detached after EndPaint, so the base destructor's DeleteDC finds nothing to delete.
    Detach();
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr)
{
    // A null window gets GetDC's context of the whole screen.
    Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC()
{
    // Detached first so the base destructor leaves it alone; ReleaseDC takes the same window that
    // GetDC was given.
    HDC h = Detach();
    if (h)
        ::ReleaseDC(m_hWnd, h);
}
