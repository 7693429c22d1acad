#pragma once
// The password dialog of the role check: one masked edit, OK and Cancel.
#include "CDialog.h"
#include "TulmoToolIIResource.h"

class CPasswordDialog : public CDialog {
public:
    enum { IDD = IDD_PASSWORD };
    explicit CPasswordDialog(CWnd* pParentWnd = nullptr);

    // The DoModal result; on IDOK rText receives the entered text.
    int DoModalGetText(CString& rText);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // The entered text, taken from the edit when OK is pressed.
    CString m_strText;
};

// Builds the dialog from its template with the translated font and runs it
// (the prompt of the role check).
int RunPasswordDialog(CString& rText, CWnd* pParentWnd = nullptr);
