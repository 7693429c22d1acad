#pragma once
// "Test": the engineers' bench. Each button sends a raw command or runs a
// short experiment on the scanner: reconnect and boot-mode restarts, TEST
// UNIT READY and INQUIRY, a memory-read speed test, two feed-speed scans,
// a white and black data capture, the double-feed wave, the serial number,
// the delay record, flash checksums, and the sub-dialogs for registration
// data, the temporary descriptor, dummy-scan settings, the configuration
// editor and the sleep-timer test. Its texts are not translated.
#include "CDialog.h"
#include "TulmoToolIIResource.h"

typedef void (*TESTDLG_SLEEP)(DWORD dwMilliseconds);

class CTestDlg : public CDialog {
public:
    enum { IDD = IDD_TEST };
    // Tries of the reconnect test, and its waits.
    enum { ReconnectTries = 10, ReconnectSettle = 6000, ReconnectRetryWait = 1000, RestartWait = 4000 };
    // One shot: a restart's wait is over, the scanner is selected again.
    enum { TimerRestartWait = 1 };

    explicit CTestDlg(CWnd* pParentWnd = nullptr);

    BOOL OnInitDialog() override;

    void OnReconnectTest();
    void OnRestart(BOOL bBootMode, BOOL bWait);
    void OnUnload();
    void OnResetAndProbe();
    void OnTestUnitReady();
    void OnInquiry();
    void OnReadBuffer();
    void OnBlinkPowerLED();
    void OnObjectPosition();
    void OnGetSerialNumber();
    void OnSetSerialNumber();
    void OnGetDelayData();
    void OnSetDelayData();
    void OnCheckSum();
    void OnKarayomiScan();
    void OnMeasureSpeed();
    void OnCaptureWhiteBlack();
    void OnDfdWave();

    // The blink state last asked of the power LED (process-wide).
    static BOOL IsPowerLEDBlinking();
    // Test seam: the waits of the restart and reconnect buttons (null: Sleep
    // on the reconnect worker, a timer of that length for the restart).
    // With a seam the restart's wait is recorded and over at once.
    static void SetSleepFunction(TESTDLG_SLEEP pfnSleep);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;

private:
    // The capture folder, or an empty text (after its own message when the
    // chosen item has no path).
    CString AskCaptureFolder();
    static int ReconnectWorker(void* pArg);
    // Selects the scanner again after a restart (in boot mode or not).
    void FindScannerAgain(BOOL bBootMode);

    // A restart waits for its timer with the dialog disabled; the mode
    // the scanner is selected in when it fires.
    BOOL m_bRestartPending = FALSE;
    BOOL m_bPendingBootMode = FALSE;
    void RunSubDialog(int nID);
};
