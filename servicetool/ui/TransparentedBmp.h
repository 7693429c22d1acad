#pragma once
// CTransparentedBmp: a static that paints the bitmap given to it with white
// transparent; id 0 paints nothing.
#include "CWnd.h"
#include "TransparentPicture.h"

class CTransparentedBmp : public CWnd {
public:
    explicit CTransparentedBmp(UINT nBitmapId = 0) : m_nBitmapId(nBitmapId) {}

    // Takes effect when set before the first paint.
    void SetBitmapId(UINT nBitmapId) { m_nBitmapId = nBitmapId; }

protected:
    void OnPaint() override;

private:
    UINT m_nBitmapId;
    CTransparentPicture m_picture;
};
