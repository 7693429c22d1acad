#pragma once
// Final page: the firmware revision and the overall verdict; the wizard
// closes only when every check passed, or with Shift held.
#include "CheckTemplatePropertyPage.h"
#include "TextStatic.h"

class CPspFinalPageDlg : public CCheckTemplatePropertyPage {
public:
    explicit CPspFinalPageDlg(CResultSet* pResultSet);
    ~CPspFinalPageDlg() override;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnQueryCancel() override;
    BOOL OnWizardFinish() override;

    const CString& GetVerdictText() const { return m_bigText.GetText(); }

private:
    BOOL MayClose();

    CTextStatic m_bigText;
};
