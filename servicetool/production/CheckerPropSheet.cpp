/*
 * The sheet adds no behaviour: message pretranslation goes straight to the base sheet.
 */
#include "CheckerPropSheet.h"

CCheckerPropSheet::~CCheckerPropSheet() = default;

BOOL CCheckerPropSheet::PreTranslateMessage(MSG* pMsg)
{
    return CPropertySheet::PreTranslateMessage(pMsg);
}
