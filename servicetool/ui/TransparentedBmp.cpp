/*
 * Hands painting to CTransparentPicture with the bitmap id held at that moment.
 */
#include "TransparentedBmp.h"

void CTransparentedBmp::OnPaint()
{
    m_picture.Paint(this, m_nBitmapId);
}
