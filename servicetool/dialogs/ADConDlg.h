#pragma once
// "AD Converter Moniter": the scanner's sixteen A/D channels read every
// 100 ms and shown averaged over the last 1 to 30 readings, in hex and
// decimal; a push button switches the double-feed detection mode. The
// averaging count is kept in the profile under the dialog's caption.
#include "CDialog.h"
#include "MsgBuffer.h"
#include "OvnArchive.h"
#include "TulmoToolIIResource.h"

class CADConDlg : public CDialog {
public:
    enum { IDD = IDD_ADCON };
    enum { ChannelCount = 16, MinCount = 1, MaxCount = 30, TimerId = 0, TimerPeriodMs = 100 };
    explicit CADConDlg(CWnd* pParentWnd = nullptr);

    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;

    // One reading into the history and onto the display; device errors
    // leave both as they were.
    void Tick();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void OnAverageUpdate();
    void OnAverageChange();
    void OnDfdAdjust();
    void ShowAverages();

    CString m_strCaption;         // untranslated: the profile section
    COvnArchiveLong m_Count;      // readings averaged
    CMsgBuffer m_History;         // readings, oldest first
    int m_bDfdMode = 0;
};

// Appends a reading and drops the oldest bytes beyond nCount readings.
void AppendAdReading(CMsgBuffer& history, const CByteArray& reading, int nCount);
// A count within 1 to 30 as it stands; anything else counts as 1.
int UsableAdCount(int nCount);
// The averaging count the edit's text gives, or FALSE when it gives none
// within 1 to 30.
BOOL ParseAdCount(const char* pszText, int* pnCount);
// "%02Xh" and "%03d" of one channel's average.
CString FormatAdHex(int nValue);
CString FormatAdDec(int nValue);
