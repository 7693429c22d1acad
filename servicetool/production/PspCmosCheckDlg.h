#pragma once
// Image-sensor page: adjusts both image sensors, then lights one LED colour
// of one side at a time and counts pixels outside their dark or lit window.
#include "CheckTemplatePropertyPage.h"
#include "Setting.h"
#include "StdCtrls.h"
#include "SumBuf.h"

class CPspCmosCheckDlg : public CCheckTemplatePropertyPage {
public:
    explicit CPspCmosCheckDlg(CResultSet* pResultSet);
    ~CPspCmosCheckDlg() override;

    CString GetName() override { return "CMOS Check"; }
    int AutoAdvance() override { return 1; }
    int RecordOkOnZero() override { return 1; }
    int DoCheck() override;
    BOOL OnInitDialog() override;

private:
    // One colour of one side lit: TRUE when a channel has too many positions
    // outside its window.
    BOOL TestLight(int nSide, int nColour, const tagLEDSET& front, const tagLEDSET& back, CSumBuf& sum);

    CButton m_btnRetryAll;
};
