#pragma once
// Translation of whole dialogs: the caption and the texts of the direct
// children of a live window, and the font of a dialog template before the
// dialog is created from it.
#include "CDialog.h"
#include "CDialogTemplate.h"

#include <windows.h>

class CWnd;

// Caption, then every direct child whose text is not empty, in window
// order. Controls inside a child dialog are left to that dialog.
void TranslateDialog(HWND hWnd);
void TranslateDialog(CWnd* pWnd);

// Replaces the template's font by the translated "MS Sans Serif/8".
BOOL SetTranslatedFont(CDialogTemplate& dlgTemplate);
// Loads template nIDTemplate with the translated font and makes it the
// template of dlg. dlgTemplate must outlive the dialog's creation (keep
// both on the caller's stack). FALSE when the template cannot be loaded.
BOOL InitTranslatedTemplate(CDialog& dlg, CDialogTemplate& dlgTemplate, UINT nIDTemplate,
                            CWnd* pParentWnd = nullptr);

// A dialog class (with IDD and a constructor taking the parent) run
// modally from its template with the translated font; its DoModal result.
template <class TDialog>
INT_PTR RunDialogTranslated(CWnd* pParent)
{
    TDialog dlg(pParent);
    CDialogTemplate dlgTemplate;
    InitTranslatedTemplate(dlg, dlgTemplate, TDialog::IDD, pParent);
    return dlg.DoModal();
}
