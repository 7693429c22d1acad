#pragma once
// The supplier's top dialog: one picture telling whether the scanner runs
// at USB 3.0 (bit 21 of its sensor status word) or USB 2.0, or is not taken
// up. A worker reads the status word once per 100 ms tick. "&Disconnect"
// lets the scanner go and waits for an older-model scanner to arrive; a
// one-second presence check then takes a scanner up again and restarts the
// polling, so at most one worker ever runs and no device selection
// overlaps its reads. The presence check's probe runs off the dialog's
// thread and waits only briefly for a lock another program holds.
#include "CDialog.h"
#include "CmdError.h"
#include "CritSect.h"
#include "DeviceProbe.h"
#include "GdiObjects.h"
#include "StdCtrls.h"
#include "TulmoToolIIResource.h"
#include "Worker.h"

class CSupplierDlg : public CDialog {
public:
    enum { IDD = IDD_SUPPLIER };
    // TimerPresenceDone: looks whether the presence check's probe answered.
    enum { TimerPresence = 0, TimerKeyStatus = 1, TimerPresenceDone = 2 };
    enum { PresencePeriodMs = 1000, KeyStatusPeriodMs = 100, PresenceDonePeriodMs = 100 };
    // Connection states.
    enum { StateNoScanner = 0, StateReleased = 1, StateTakenUp = 2 };
    enum : DWORD { StatusUsb3 = 0x200000 };

    explicit CSupplierDlg(CWnd* pParentWnd = nullptr);
    ~CSupplierDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    void OnBnClickedDisconnect();

    // The polling worker and its 100 ms timer.
    void StartGetKeyStatus();
    void StopGetKeyStatus();
    static UINT GetKeyStatusProc(LPVOID pParam);
    // One read of the sensor status word; 0 after a device error.
    DWORD GetKeyStatus();
    void OnKeyStatusTimer();
    // Bitmap 285, 286 or 287 for the connection state and the word.
    void SetConnectionPicture(DWORD dwStatus);
    // The bitmap SetConnectionPicture chooses.
    static UINT ConnectionBitmapId(int nConnectionState, DWORD dwStatus);

    void StartPresenceTimer();
    // Also waits for a probe under way and drops its answer.
    void StopPresenceTimer();
    // Starts the presence check's probe; OnPresenceAnswered takes its answer.
    void CheckDevicePresence();
    void OnPresenceAnswered(int nState);

    int m_nConnectionState = StateTakenUp;
    int m_bReconnect = 0;
    int m_bPresenceTimer = 0;

    CWorker m_KeyStatusWorker;         // reads the status word on each Wake
    CCritSect m_csKeyStatus;           // held around each device read and selection
    volatile LONG m_dwKeyStatus = 0;   // the last status word; written by the worker, interlocked
    volatile LONG m_nFreshKeyStatus = 0;  // words read and not yet shown; interlocked

    CBitmap m_bmpUsb3;
    CBitmap m_bmpUsb2;
    CBitmap m_bmpNoUsb;
    CStatic m_picture;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;

private:
    // On the probe's worker: the state the selections reach, or
    // CDeviceProbe::Failed when the first one failed with m_pPresenceError.
    int ProbePresence(int bReconnect);

    // Set while the presence check's error box is open: it pumps timer ticks.
    bool m_bInPresenceCheck = false;
    CCmdErrorPtr m_pPresenceError;  // written by the probe's worker, taken after it ended
    // Declared after what its worker uses: it goes (waiting for the worker)
    // before them.
    CDeviceProbe m_PresenceProbe;
};
