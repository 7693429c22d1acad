#pragma once
// The painting shared by the bitmap statics: a bitmap resource loaded on the
// first paint and copied at the top left in its own size, with white left
// out so that the dialog shows through.
#include "CWnd.h"
#include "GdiObjects.h"

const COLORREF kPictureTransparentColor = RGB(255, 255, 255);

class CTransparentPicture {
public:
    // Handles WM_PAINT of pWnd: loads nBitmapId the first time (0 loads
    // nothing), then copies the bitmap if there is one. A failed copy is
    // ignored.
    void Paint(CWnd* pWnd, UINT nBitmapId);
    BOOL IsLoaded() const { return m_bitmap.m_hObject != nullptr; }

private:
    CBitmap m_bitmap;
    BOOL m_bTriedLoad = FALSE;
};
