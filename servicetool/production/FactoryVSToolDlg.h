#pragma once
// The factory role's top dialog. The operator works through numbered steps
// with the buttons or the numeric keypad: write the serial number, run all
// adjustments, the motor check and the firmware checksum check, and start
// the production application with the scanner released. Between steps a
// worker polls the sensor status word for the ten indicators; bit 22 starts
// the selected application by itself.
//
// Each step runs with the polling stopped (CStepScope); the polling, the
// busy counter and the step depth are restored on every way out.
#include "CDialog.h"
#include "CDialogTemplate.h"
#include "DeviceProbe.h"
#include "GdiObjects.h"
#include "ImageList.h"
#include "OvnArchive.h"
#include "TransparentStatic.h"
#include "TransparentedBmp.h"
#include "TulmoToolIIResource.h"
#include "WaitDialog.h"
#include "Worker.h"
#include <commctrl.h>

class CFactoryVSToolDlg : public CDialog {
public:
    enum { IDD = IDD_FACTORY };
    enum { TimerPresence = 100, TimerStatus = 200, PresencePeriod = 1000, StatusPeriod = 100 };
    // One shot: the released scanner's settling time before the production
    // application starts.
    enum { TimerStartApplication = 300, StartApplicationDelay = 100 };
    // Looks whether the presence check's probe has answered.
    enum { TimerPresenceDone = 400, PresenceDonePeriod = 100 };
    enum { WM_FIRST_SHOW = WM_APP + 7 };
    enum { ConnectionNone = 0, ConnectionPresent = 1, ConnectionPolling = 2 };

    explicit CFactoryVSToolDlg(CWnd* pParentWnd = nullptr);
    ~CFactoryVSToolDlg() override;

    // Without a template given through InitModalIndirect, runs from its own
    // template with the translated dialog font.
    INT_PTR DoModal() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Enter alone ends nothing; Esc and the close box close as "9: Close".
    void OnOK() override {}
    void OnCancel() override { RunCommand(IDCANCEL); }

    // The steps. A step that failed after its own message ends with a
    // CUserException (All Adjustment); the others end quietly.
    void OnBnClickedMorter2();          // 1 : Set
    void OnBnClickedAlladjust();        // 2: All Adjustment
    void OnBnClickedMorter();           // 3: Motor
    void OnBnClickedMeasureSpeed();     // 4: Measure Speed (never enabled)
    void OnBnClickedCheckZentapChecksum(); // 5 : Zentap CheckSum
    void OnBnClickedGotoapp();          // 6: Go toApplication
    void OnBnClickedSelectApp();        // 7: Select App
    void OnBnClickedCancel();           // 9: Close

    // Wait-dialog worker of the checksum check (argument: the dialog);
    // fills edits 1169 to 1171 and answers 0.
    static int ReadZentapChecksums(void* pDlg);

    // The workers of All Adjustment's registration-sensor and light steps
    // (the light worker gets a pointer to the int 0), for tests; null puts
    // back the tool's own (RunRegistSensorAdjustment, WriteDokotaiData).
    static void SetAdjustmentWorkers(WAITDIALOG_WORKER pfnRegistSensor, WAITDIALOG_WORKER pfnLight);

    // The indicator picture (bitmap id) last set into a status control; 0
    // before the first word.
    int GetShownIndicatorBitmap(int nControlId) const;

    // Busy counter: non-zero while All Adjustment runs.
    volatile LONG m_nBusy = 0;
    int m_nStep = 0;
    int m_nScanSpeedMeasureMax = 15;
    double m_dMinimumSpeed = 8.3;
    int m_nMeasureScanCount = 6;
    int m_nConnection = ConnectionPolling;
    BOOL m_bPresenceTimer = FALSE;
    BOOL m_bRemoved = FALSE;
    CString m_strExt = "exe";
    COvnArchiveString m_SelectedApp;  // a path without its extension
    CString m_strSection;
    COvnArchiveLong m_CounterClear;

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;

private:
    class CStepScope;
    friend class CStepScope;

    // Runs a button's step; a key runs it only as the button would.
    void RunCommand(int nID);
    void OnFirstShow();
    void RunSerialSequence();
    void RunAllAdjustment();
    BOOL GoToApplication();
    void StartPendingApplication();
    void CloseDialog();
    // The number prefix "No.%d\n\n" of the next sub-step while All
    // Adjustment runs, else empty.
    CString NextStepPrefix();
    int NextStepNumber();

    void StartPolling();
    void StopPolling();
    static UINT PollThread(LPVOID pParam);
    void OnStatusTick();
    void ShowIndicators(DWORD dwWord);

    void RefreshDeviceInfo();
    void ShowImageSensorVersion();
    void ClearCountersOnLeaving();
    // The presence check of timer 100: its probe runs off this window's
    // thread (m_PresenceProbe), OnPresenceAnswered takes its answer.
    void PresenceCheck();
    void OnPresenceAnswered(int nConnection);
    // The same check done here and now, as the dialog closes.
    void PresenceCheckNow();
    BOOL TakeScannerBack();
    // The presence check runs until the scanner is found again.
    void WatchForReturn();
    void ShowItem(int nID, BOOL bShow);
    HBITMAP Picture(int nBitmapId);

    CDialogTemplate m_Template;
    BOOL m_bFirstShowPosted = FALSE;
    BOOL m_bEnding = FALSE;
    int m_nStepDepth = 0;
    // An automatic start was refused or failed: not again until bit 22 has
    // read clear.
    BOOL m_bAutoStartRefused = FALSE;
    // The application to start when TimerStartApplication fires; no step
    // runs while it is set (the scanner is released already).
    CString m_strPendingApp;

    // The polling worker reads the status word on each Wake; both values
    // pass between it and the timer interlocked.
    volatile LONG m_nFresh = 0;   // words read and not yet shown
    volatile LONG m_dwStatus = 0; // the last word read
    CWorker m_PollWorker;
    CDeviceProbe m_PresenceProbe;

    CTransparentStatic m_Indicator31, m_Indicator30, m_Indicator29, m_Indicator28;
    CTransparentedBmp m_AdjustOk, m_MotorOk;
    CImageList m_ImageList;
    CBitmap m_MacOn;
    CBitmap m_MacOff;
    struct LoadedPicture {
        int nId = 0;
        CBitmap bitmap;
    };
    LoadedPicture m_Pictures[20];
    int m_nPictures = 0;
    int m_ShownBitmaps[10] = {};
};
