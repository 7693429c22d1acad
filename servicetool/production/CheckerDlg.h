#pragma once
// The checker role's top dialog: the checks to run, and Start, which runs
// the checker wizard over them and ends the dialog.
#include "CDialog.h"
#include "TulmoToolIIResource.h"

class CCheckerDlg : public CDialog {
public:
    enum { IDD = IDD_CHECKER };
    explicit CCheckerDlg(CWnd* pParent = nullptr);
    ~CCheckerDlg() override;

    BOOL OnInitDialog() override;
    // Start: the wizard, then the key buffer cleared, then IDOK.
    void OnOK() override;

    // The wizard's title: the part number and " checker".
    static CString MakeSheetTitle();
};
