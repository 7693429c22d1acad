#include "TransparentStatic.h"
#include "CDC.h"

void CTransparentStatic::OnPaint()
{
    CPaintDC dc(this);
    HBITMAP hBitmap = GetBitmap();
    BITMAP bm{};
    if (!hBitmap || !dc.m_hDC || !::GetObjectA(hBitmap, sizeof bm, &bm))
        return;
    CDC dcMem;
    if (!dcMem.CreateCompatibleDC(&dc))
        return;
    HGDIOBJ hOld = ::SelectObject(dcMem.m_hDC, hBitmap);
    dc.TransparentBlt(0, 0, bm.bmWidth, bm.bmHeight, &dcMem, 0, 0, bm.bmWidth, bm.bmHeight, kTransparentStaticColor);
    ::SelectObject(dcMem.m_hDC, hOld);
}
