/*
 * Each paint hands the current m_nBitmapId to the transparent picture helper.
 */
#include "BitmapDraw.h"

void CBitmapDraw::OnPaint()
{
    m_picture.Paint(this, m_nBitmapId);
}
