/*
 * Loads the bitmap once, on the first paint, whether or not the load succeeds. It then selects the
 * bitmap into a memory DC and copies it at its own size with white left out; CGdiSelection
 * restores the DC's previous object when it leaves scope.
 */
#include "TransparentPicture.h"
#include "CDC.h"
#include "GdiSelection.h"

void CTransparentPicture::Paint(CWnd* pWnd, UINT nBitmapId)
{
    CPaintDC dc(pWnd);
    if (!m_bTriedLoad) {
        m_bTriedLoad = TRUE;
        if (nBitmapId != 0)
            m_bitmap.LoadBitmap(nBitmapId);
    }
    if (!m_bitmap.m_hObject || !dc.m_hDC)
        return;
    CDC dcMem;
    if (!dcMem.CreateCompatibleDC(&dc))
        return;
    CGdiSelection selected(dcMem, m_bitmap);
    const CSize size = m_bitmap.GetSize();
    dc.TransparentBlt(0, 0, size.cx, size.cy, &dcMem, 0, 0, size.cx, size.cy, kPictureTransparentColor);
}
