#pragma once
// A dialog template copied into memory so that its caption and font can be
// changed before the dialog is created from it (CDialog::InitModalIndirect).
// Both template forms are handled: DLGTEMPLATE and DLGTEMPLATEEX. Setting a
// font on a template without one (no DS_SETFONT) adds it. The controls are
// copied as they are, each on its DWORD boundary as the template format
// wants, whatever the new caption and face lengths.
#include <windows.h>
#include "CString.h"

class CDialogTemplate {
public:
    CDialogTemplate() = default;
    // Copies the template; an invalid one leaves the object empty.
    explicit CDialogTemplate(const DLGTEMPLATE* pTemplate);
    explicit CDialogTemplate(HGLOBAL hTemplate);
    CDialogTemplate(const CDialogTemplate&) = delete;
    CDialogTemplate& operator=(const CDialogTemplate&) = delete;
    virtual ~CDialogTemplate();

    // From the resource module's dialog resources.
    BOOL Load(LPCSTR lpDialogTemplateID);
    BOOL Load(UINT nIDTemplate) { return Load(MAKEINTRESOURCEA(nIDTemplate)); }
    // A template of at most cb bytes; FALSE (and nothing changed) when it
    // is malformed or longer.
    BOOL SetTemplate(const DLGTEMPLATE* pTemplate, UINT cb);

    BOOL SetFont(LPCSTR lpFaceName, WORD nFontSize);
    // FALSE when the template has no font of its own (the system font).
    BOOL GetFont(CString& strFaceName, WORD& nFontSize) const;
    BOOL SetCaption(LPCSTR lpszCaption);
    CString GetCaption() const;
    BOOL IsDialogEx() const;
    // Number of controls.
    int GetItemCount() const;

    // The template memory (global memory, GMEM_FIXED); the caller owns it
    // after Detach and frees it with GlobalFree.
    HGLOBAL Detach();
    const DLGTEMPLATE* GetTemplate() const { return (const DLGTEMPLATE*)m_hTemplate; }

    // Size of a well-formed template within cbMax bytes, 0 otherwise.
    static UINT GetTemplateSize(const DLGTEMPLATE* pTemplate, UINT cbMax);

    HGLOBAL m_hTemplate = nullptr;
    DWORD m_dwTemplateSize = 0;
    BOOL m_bSystemFont = FALSE;

private:
    void Free();
    BOOL Rebuild(const WCHAR* pszCaption, const WCHAR* pszFace, WORD nFontSize);
};
