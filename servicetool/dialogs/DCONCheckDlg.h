#pragma once
// "Dcon Check": the service engineer's direct-control panel. A monitor
// thread reads the scanner's sensor status word every 100 ms; the dialog's
// timer shows its bits as indicator pictures. The feed motor runs at a
// chosen speed, colour mode and direction, the LEDs are switched by colour
// and side, and the administrator writes four sensor control values and
// opens the A/D monitor and the feed-sensor adjustment.
//
// The monitor thread touches no window: it leaves the status word and a
// lost-connection flag for the timer. Closing waits for it (it ends within
// one read), drains the button page, stops the motors and switches the
// LEDs off.
#include "CDialog.h"
#include "GdiObjects.h"
#include "LED.h"
#include "Motor.h"
#include "TulmoToolIIResource.h"
#include "Worker.h"

#include <windows.h>

class CDCONCheckDlg : public CDialog {
public:
    enum { IDD = IDD_DCON_CHECK };
    enum { TimerId = 100, TimerPeriodMs = 100, MonitorPeriodMs = 100 };
    explicit CDCONCheckDlg(CWnd* pParentWnd = nullptr);
    ~CDCONCheckDlg() override;

    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;

    // The picture the dialog loaded for a bitmap id; null when not loaded.
    HBITMAP GetPanelBitmap(int nBitmapId) const;

    // The first four bytes of the sensor status as a big-endian word (0 on
    // a device error, which also marks the connection lost).
    DWORD ReadSensorStatus();

    // The three motors and the LEDs as the panel drives them.
    CMainMotor m_FeedMotor;
    CPickMotor m_PickMotor;
    CFlatBetMotor m_FlatBedMotor;
    CLED m_Led;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    static UINT MonitorProc(LPVOID pParam);
    void StartMonitor();
    void StopMonitor();
    void LoadBitmaps();
    void ShowIndicators();
    void ShowConnection(int nBitmapId);
    void FillMotorLists(int nSpeedId, int nColorId, int nDirectionId);
    void InitValueGroups(BOOL bAdmin);
    void OnStart();
    void OnSpeedChosen();
    void OnColorChosen();
    void OnDirectionChosen();
    void OnLedButton(int nID);
    void OnSetValue(int nSetId);
    // Stops the feed motor while fn changes it, and restarts it if it ran.
    template <class F>
    void ChangeFeedMotor(F fn);

    // Written by the monitor thread, read by the timer: interlocked.
    volatile LONG m_nSensorStatus = 0;
    volatile LONG m_bConnectionLost = 0;
    // After what it uses, so that it stops before they go.
    CWorker m_Monitor;
    enum { MaxBitmaps = 19 };
    struct LoadedBitmap {
        int nId = 0;
        CBitmap bitmap;
    };
    LoadedBitmap m_Bitmaps[MaxBitmaps];
    int m_nBitmaps = 0;
};

// Big-endian word of the first four bytes of a status reply; missing
// bytes count as 0.
DWORD SensorStatusWord(const BYTE* pData, INT_PTR nSize);
// Feed-motor speed for a speed-list index; -1 for an index outside the list.
int FeedMotorSpeedForIndex(int nIndex);
