/*
 * Each object owns one GDI handle. Every Create or Load deletes what is held before attaching the
 * new handle, so Attach never refuses because of the object's own old handle, and a failed
 * creation leaves the object empty.
 */
#include "GdiObjects.h"
#include "AfxCore.h"
#include "CDC.h"

CGdiObject::~CGdiObject()
{
    DeleteObject();
}

BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    // A null handle, which a failed GDI creation returns, makes the creating call answer FALSE.
    if (!hObject || m_hObject)
        return FALSE;
    m_hObject = hObject;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    BOOL ok = ::DeleteObject(m_hObject);
    m_hObject = nullptr;
    return ok;
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const
{
    return m_hObject ? ::GetObjectA(m_hObject, nCount, lpObject) : 0;
}

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor)
{
    DeleteObject();
    return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor)
{
    DeleteObject();
    return Attach(::CreateSolidBrush(crColor));
}

BOOL CBitmap::LoadBitmap(UINT nIDResource)
{
    DeleteObject();
    return Attach(::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource)));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    DeleteObject();
    if (pDC && pDC->m_hDC)
        return Attach(::CreateCompatibleBitmap(pDC->m_hDC, nWidth, nHeight));
    // Without a device context, the screen's is borrowed for the call and released at once.
    HDC hScreen = ::GetDC(nullptr);
    BOOL ok = Attach(::CreateCompatibleBitmap(hScreen, nWidth, nHeight));
    ::ReleaseDC(nullptr, hScreen);
    return ok;
}

int CBitmap::GetBitmap(BITMAP* pBitmap) const
{
    return GetObject(sizeof(BITMAP), pBitmap);
}

CSize CBitmap::GetSize() const
{
    BITMAP bm{};
    // GetObject answers 0 when no bitmap is held, so the size is 0 by 0.
    if (!GetBitmap(&bm))
        return CSize();
    return CSize(bm.bmWidth, bm.bmHeight);
}
