#pragma once
// Sensor page: the paper, cover and button sensors of the 32-bit sensor word,
// each seen steadily in its expected state, first with the sensors operated
// (ON phase) and then released (OFF phase).
#include "CheckTemplatePropertyPage.h"

class CPspSensorCheckDlg : public CCheckTemplatePropertyPage {
public:
    explicit CPspSensorCheckDlg(CResultSet* pResultSet);
    ~CPspSensorCheckDlg() override;

    CString GetName() override { return "Sensor Check"; }
    int AutoAdvance() override { return 1; }
    int RecordOkOnZero() override { return 1; }
    int DoCheck() override;
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR nIDEvent) override;

    // The bits of the word that are in their expected state of the phase.
    static DWORD ExpectedBits(DWORD dwWord, bool bOnPhase);
    static constexpr DWORD kSensorMask = 0x8FC00080;

private:
    // Until every sensor has been latched; -1 on a stop.
    int RunPhase(bool bOnPhase);

    // Written by the check's worker only, read by the window's timer: each
    // an aligned word, so a reading sees one whole value.
    volatile DWORD m_dwRaw = 0;
    volatile DWORD m_dwLatched = 0;
    char m_chPanelDigit = '0';
    CBitmap m_bmSensor[8][2];
    CCritSect m_cs;
};
