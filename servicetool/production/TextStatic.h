#pragma once
// A static control that draws its own text in large bold letters (the final
// page's verdict), line breaks honoured. Whoever reads the control (a screen
// reader, the checks of the screens) gets what it draws: WM_GETTEXT answers
// its text, WM_GETFONT its font.
#include "CFont.h"
#include "CString.h"
#include "StdCtrls.h"

class CTextStatic : public CStatic {
public:
    void SetText(LPCSTR lpszText);
    const CString& GetText() const { return m_strText; }

    void OnPaint() override;

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    // The drawing font, created when first needed.
    HFONT DrawingFont();

    CString m_strText;
    CFont m_Font;
};
