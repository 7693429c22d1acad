#pragma once
// CGraphMemory: a static that shows a memory picture of its client size,
// filled with the button-face colour: the calm background around the
// enlarged plot.
#include "CDC.h"
#include "GdiObjects.h"
#include "GdiSelection.h"
#include "StdCtrls.h"

class CGraphMemory : public CStatic {
public:
    ~CGraphMemory() override;

    // (Re)creates the picture for the current client size and repaints.
    BOOL Fill();

protected:
    void OnPaint() override;
    void OnDestroy() override;

private:
    void Release();

    CDC m_dc;
    CBitmap m_bitmap;
    CGdiSelection m_selected;  // m_bitmap in m_dc
    CSize m_size;
};
