#pragma once
// CScrollText: a static text that shows, as a number, the position of the
// scroll bar placed just before it in the dialog. Once subclassed it looks
// every 100 ms and rewrites its text only when the position changed; after
// a control that is not a scroll bar it never changes.
#include "CWnd.h"

class CScrollText : public CWnd {
public:
    enum { TimerId = 0, TimerPeriod = 100 };
    // Above any position, so that the first look always writes.
    enum { NoPosition = 9999999 };

    int m_nLastPos = NoPosition;

protected:
    void PreSubclassWindow() override;
    void OnTimer(UINT_PTR nIDEvent) override;
};
