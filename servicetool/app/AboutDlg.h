#pragma once
// The About box: the program icon, the model line with the file version and
// the legal notice, all taken from the program's own version resource.
#include "CDialog.h"
#include "TulmoToolIIResource.h"

class CAboutDlg : public CDialog {
public:
    enum { IDD = IDD_ABOUTBOX };
    explicit CAboutDlg(CWnd* pParentWnd = nullptr);

    // When the program's path names no file, tells the user so and closes
    // at once.
    BOOL OnInitDialog() override;

    // The file whose version resource is shown; the running program unless
    // set before DoModal.
    CString m_strModulePath;
};

// Model line: the template text for the current model, then " " and the
// file version.
CString MakeAboutVersionText(const char* pszTemplateText, const char* pszFileVersion);
// Legal notice: every "Copyright", "CopyRight" and "COPYRIGHT" removed,
// blanks trimmed at both ends.
CString MakeAboutCopyrightText(const char* pszLegalCopyright);
