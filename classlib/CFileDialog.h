#pragma once
// CFileDialog: the system's file chooser for opening or saving one file.
// The filter is the "Name|*.ext|...||" form; '|' separates its parts.
//
// Tests put a chooser of their own in place of the system's
// (AfxSetFileDialogChooser): it gets the dialog and answers IDOK with
// m_strPathName set, or IDCANCEL, without a window.
#include "CString.h"
#include <windows.h>
#include <functional>

class CWnd;

class CFileDialog {
public:
    CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                CWnd* pParentWnd = nullptr);
    virtual ~CFileDialog() = default;

    // IDOK with a chosen path, IDCANCEL otherwise.
    virtual INT_PTR DoModal();

    CString GetPathName() const { return m_strPathName; }
    // The chosen name without its folder, and its extension without the dot.
    CString GetFileName() const;
    CString GetFileExt() const;

    BOOL m_bOpenFileDialog;
    CString m_strDefExt;
    CString m_strFilter;  // as given, '|' separated
    DWORD m_dwFlags;
    CWnd* m_pParentWnd;
    CString m_strPathName;
};

// The filter with each '|' turned into the NUL that the system expects,
// ending in two NULs.
std::string MakeFileDialogFilter(const char* pszFilter);

typedef std::function<INT_PTR(CFileDialog&)> FileDialogChooser;
// A chooser used in place of the system's by every CFileDialog of the
// process until reset (an empty function brings the system's back).
void AfxSetFileDialogChooser(const FileDialogChooser& chooser);
