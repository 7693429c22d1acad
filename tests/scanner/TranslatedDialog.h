#pragma once
// Runs a dialog of the tool as its opener does (from its template with the
// translated font, modally) while script drives it; the DoModal result, or
// -2 when the template cannot be loaded.
#include "CDialog.h"
#include "CDialogTemplate.h"
#include "TranslateDialog.h"
#include "UiDriver.h"

inline INT_PTR RunTranslatedDialog(CDialog& dlg, UINT nIDTemplate, const std::function<void(UiDriver&)>& script,
                                   DWORD timeoutMs = 10000)
{
    CDialogTemplate dlgTemplate;
    if (!InitTranslatedTemplate(dlg, dlgTemplate, nIDTemplate))
        return -2;
    return RunModalScript([&] { return dlg.DoModal(); }, script, timeoutMs);
}
