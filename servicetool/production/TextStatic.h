#pragma once
// A static control that draws its own text in large bold letters (the final
// page's verdict), line breaks honoured.
#include "CFont.h"
#include "CString.h"
#include "StdCtrls.h"

class CTextStatic : public CStatic {
public:
    void SetText(LPCSTR lpszText);
    const CString& GetText() const { return m_strText; }

    void OnPaint() override;

private:
    CString m_strText;
    CFont m_Font;  // created at the first paint
};
