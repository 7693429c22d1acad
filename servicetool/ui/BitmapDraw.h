#pragma once
// CBitmapDraw: a static that paints bitmap m_nBitmapId (203 unless changed
// before the first paint) with white transparent.
#include "CWnd.h"
#include "TransparentPicture.h"

class CBitmapDraw : public CWnd {
public:
    enum { DefaultBitmapId = 203 };

    UINT m_nBitmapId = DefaultBitmapId;

protected:
    void OnPaint() override;

private:
    CTransparentPicture m_picture;
};
