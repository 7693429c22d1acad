#pragma once
// Translation of whole dialogs: the caption and the texts of the direct
// children of a live window, and the font of a dialog template before the
// dialog is created from it.
#include <windows.h>

class CWnd;
class CDialog;
class CDialogTemplate;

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
