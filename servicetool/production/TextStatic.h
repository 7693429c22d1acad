#pragma once
// A static control that draws its own text in large bold letters (the final
// page's verdict), line breaks honoured.
#include "CString.h"
#include "StdCtrls.h"

class CTextStatic : public CStatic {
public:
    CTextStatic() = default;
    ~CTextStatic() override;

    void SetText(LPCSTR lpszText);
    const CString& GetText() const { return m_strText; }

    void OnPaint() override;

private:
    CString m_strText;
    HFONT m_hFont = nullptr;     // created at the first paint
    HFONT m_hOldFont = nullptr;  // selected before ours
};
