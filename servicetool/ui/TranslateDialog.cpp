/*
 * Reads each window's ANSI text, passes it through TranslateString and writes it back only when
 * the result differs. The font step reads the face and size for the translated font key into a
 * loaded template. InitTranslatedTemplate then hands that template to the dialog for indirect
 * modal creation.
 */
#include "TranslateDialog.h"
#include "CDialog.h"
#include "CDialogTemplate.h"
#include "Localization.h"
#include <vector>

namespace {

CString WindowText(HWND hWnd)
{
    int n = GetWindowTextLengthA(hWnd);
    if (n <= 0)
        return CString();
    // The buffer holds n characters plus the terminator. The string uses the count actually
    // copied, which may be shorter than the reported length.
    std::vector<char> buf((size_t)n + 1, '\0');
    int got = GetWindowTextA(hWnd, buf.data(), n + 1);
    return CString(buf.data(), got > 0 ? got : 0);
}

// Only when it changes: setting an edit control's text notifies its owner.
void TranslateWindowText(HWND hWnd, const CString& text)
{
    CString t = TranslateString(text);
    if (t != text)
        SetWindowTextA(hWnd, t);
}

} // namespace

void TranslateDialog(HWND hWnd)
{
    if (!hWnd || !IsWindow(hWnd))
        return;
    TranslateWindowText(hWnd, WindowText(hWnd));
    for (HWND hChild = GetWindow(hWnd, GW_CHILD); hChild; hChild = GetWindow(hChild, GW_HWNDNEXT)) {
        CString text = WindowText(hChild);
        if (!text.IsEmpty())
            TranslateWindowText(hChild, text);
    }
}

void TranslateDialog(CWnd* pWnd)
{
    if (pWnd)
        TranslateDialog(pWnd->GetSafeHwnd());
}

BOOL SetTranslatedFont(CDialogTemplate& dlgTemplate)
{
    CString key = GetTranslatedFontKey();
    int size = GetFontPointSize(key);
    // A size the template's WORD field cannot hold, such as -1 or 70000, falls back to 8 points.
    if (size < 0 || size > 0xFFFF)
        size = 8;
    return dlgTemplate.SetFont(GetFontFaceName(key), (WORD)size);
}

BOOL InitTranslatedTemplate(CDialog& dlg, CDialogTemplate& dlgTemplate, UINT nIDTemplate, CWnd* pParentWnd)
{
    // A failed font change also fails the set-up, so the dialog is not given a half-prepared
    // template.
    if (!dlgTemplate.Load(nIDTemplate) || !SetTranslatedFont(dlgTemplate))
        return FALSE;
    return dlg.InitModalIndirect(dlgTemplate.GetTemplate(), pParentWnd);
}
