#pragma once
// CTransparentStatic: a picture static that paints the bitmap it holds
// (STM_SETIMAGE) at the top left in its own size, with the dialog face
// colour 0xD8E9EC left out.
#include "StdCtrls.h"

const COLORREF kTransparentStaticColor = 0xD8E9EC;

class CTransparentStatic : public CStatic {
protected:
    void OnPaint() override;
};
