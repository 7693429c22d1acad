#pragma once
// Ultrasonic double-feed sensor page: level and noise of the sensor watched
// until they have stayed in their windows long enough.
#include "CheckTemplatePropertyPage.h"
#include "CommonCtrls.h"
#include "MsgBuffer.h"
#include "UssFilter.h"

class CPspUssCheckDlg : public CCheckTemplatePropertyPage {
public:
    explicit CPspUssCheckDlg(CResultSet* pResultSet);
    ~CPspUssCheckDlg() override;

    CString GetName() override { return "USS Check"; }
    int AutoAdvance() override { return 1; }
    int RecordOkOnZero() override { return 1; }
    int DoCheck() override;
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR nIDEvent) override;

    // Two upper-case hexadecimal digits.
    static CString FormatHexByte(BYTE b);

private:
    void ShowValue(int nEdit, BYTE value);

    CByteArray m_page;
    CCritSect m_csPage;
    CProgressCtrl m_levelBar;
    CProgressCtrl m_noiseBar;
    CBitmap m_bmDetectOn;
    CBitmap m_bmDetectOff;
    UssFilter m_filter;
};
