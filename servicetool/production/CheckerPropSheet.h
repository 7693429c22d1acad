#pragma once
// The checker wizard's sheet; its builder sets PSH_WIZARD before adding
// pages and runs it modally.
#include "CPropertySheet.h"

class CCheckerPropSheet : public CPropertySheet {
public:
    explicit CCheckerPropSheet(LPCSTR pszCaption = nullptr, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0)
        : CPropertySheet(pszCaption, pParentWnd, iSelectPage)
    {
    }
    ~CCheckerPropSheet() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
};
