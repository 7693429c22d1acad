#pragma once
// Firmware page: the checksums of four flash areas against the tool ini
// file's values.
#include "CheckTemplatePropertyPage.h"
#include "StdCtrls.h"

class CPspFirmwareVersionCheckDlg : public CCheckTemplatePropertyPage {
public:
    explicit CPspFirmwareVersionCheckDlg(CResultSet* pResultSet);
    ~CPspFirmwareVersionCheckDlg() override;

    CString GetName() override { return "Firmware Version Check"; }
    int AutoAdvance() override { return 1; }
    int RecordOkOnZero() override { return 0; }
    int DoCheck() override;
    BOOL OnInitDialog() override;

private:
    CButton m_btnRetryAll;
};
