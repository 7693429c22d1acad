#pragma once
// The sleep-time test: shows the scanner's sleep time in seconds and writes
// the number chosen back in milliseconds. Runs from its own template with
// its own font, untranslated.
#include "CDialog.h"
#include "TulmoToolIIResource.h"

class CSleepTimeTestDlg : public CDialog {
public:
    enum { IDD = IDD_SLEEP_TIME_TEST };
    // The largest whole number of seconds whose milliseconds fit a signed
    // 32-bit value.
    enum { MaxSeconds = 2147483 };

    explicit CSleepTimeTestDlg(CWnd* pParentWnd = nullptr);

    BOOL OnInitDialog() override;
    // Writes the seconds chosen (unless in boot mode or nothing was read),
    // shows them, and ends the dialog.
    void OnOK() override;

    DWORD m_dwSleepTime = 0;   // milliseconds read
    BOOL m_bSleepTimeRead = FALSE;

private:
    // The spin's position, kept inside its range.
    int GetSeconds() const;
};

// Seconds shown for a sleep time in milliseconds, at most MaxSeconds.
int SleepTimeToSeconds(DWORD dwMilliseconds);
