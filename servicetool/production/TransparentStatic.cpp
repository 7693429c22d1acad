/*
 * Copies the held bitmap through a memory DC onto the control at its own size, leaving out pixels
 * of kTransparentStaticColor.
 */
#include "TransparentStatic.h"
#include "CDC.h"
#include "GdiSelection.h"

void CTransparentStatic::OnPaint()
{
    CPaintDC dc(this);
    HBITMAP hBitmap = GetBitmap();
    BITMAP bm{};
    // With no bitmap, no paint DC or no size read, nothing is drawn.
    if (!hBitmap || !dc.m_hDC || !::GetObjectA(hBitmap, sizeof bm, &bm))
        return;
    CDC dcMem;
    if (!dcMem.CreateCompatibleDC(&dc))
        return;
    CGdiSelection selected(dcMem, hBitmap);
    dc.TransparentBlt(0, 0, bm.bmWidth, bm.bmHeight, &dcMem, 0, 0, bm.bmWidth, bm.bmHeight, kTransparentStaticColor);
}
