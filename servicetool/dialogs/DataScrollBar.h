#pragma once
// Horizontal scroll bars bound to one variable of the scan-setting block:
// every new position is written straight into it. A dialog that hosts them
// handles WM_HSCROLL by ScrollTo, then SetValue of the bar with its new
// position, then the default handling. The variable is owned elsewhere; a
// bar only keeps its address.
#include "StdCtrls.h"

class CDataScrollBar : public CScrollBar {
public:
    // The window form of Attach stays visible next to the variable form.
    using CWnd::Attach;

    // Stores the position into the bound variable, cut to its width;
    // nothing without one.
    virtual void SetValue(int nPos) = 0;
    // Binds the variable (null is ignored) and moves the thumb to its value.
    virtual void Attach(void* pVariable) = 0;

    // The position arithmetic of WM_HSCROLL: sets the bar's new position
    // (with redraw); SB_ENDSCROLL and unknown codes change nothing.
    static void ScrollTo(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
};

// The new position for a scroll code, or FALSE when the code sets none. A
// page is a tenth of the range, at least 1.
BOOL ScrollBarPosition(UINT nSBCode, int nThumb, int nPos, int nMin, int nMax, int* pnNewPos);

template <class T>
class CDataScrollBarEx : public CDataScrollBar {
public:
    using CDataScrollBar::Attach;

    void SetValue(int nPos) override
    {
        if (m_pValue)
            *m_pValue = (T)nPos;
    }
    void Attach(void* pVariable) override
    {
        if (!pVariable)
            return;
        m_pValue = static_cast<T*>(pVariable);
        if (m_hWnd)
            SetScrollPos((int)*m_pValue, TRUE);
    }
    // Typed form, so that only a variable of the bar's width binds.
    void Attach(T* pVariable) { Attach(static_cast<void*>(pVariable)); }

    T* GetVariable() const { return m_pValue; }

private:
    T* m_pValue = nullptr;
};

class CByteDataScrollBar : public CDataScrollBarEx<unsigned char> {};
// Gains and offsets.
class CGainOffsetScarollBar : public CByteDataScrollBar {};
class CWordDataScrollBar : public CDataScrollBarEx<unsigned short> {};
// LED values.
class CLEDScrollBar : public CWordDataScrollBar {};
