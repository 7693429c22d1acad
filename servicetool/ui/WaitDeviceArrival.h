#pragma once
// The box shown after a step that makes the scanner re-enumerate: it tells
// the scanner to reselect, unloads the transport and waits until the
// scanner can be probed again. It probes 12 s after opening, 4 s after a
// still-image device arrives, and every 4 s after a failed probe. A scanner
// whose transport an earlier wait left unloaded is not told to reselect
// (nothing would carry the command): it is looked for at once.
//
// The reselect and every probe run off the box's thread (CDeviceProbe), and
// a probe waits at most ProbeLockTimeOut for the still-image lock that
// another program may hold: the box answers at once whatever the scanner
// does, and its times below hold in that case too.
//
// No restart of a good unit comes near the settings "DeviceWaitCancelAfter"
// (seconds, section "General", default 60): from then on the box offers
// Cancel. After "DeviceWaitLimit" (seconds, default 300; 0 or less: none)
// it gives up by itself. Before that the user cannot close it. A probe
// under way when the box gives up is let finish first: a scanner it found
// ends the box with IDOK after all.
//
//   CWaitDeviceArrival dlg(this);
//   dlg.m_nMode = 2;
//   dlg.m_strText = "Wait!\nA little more.";
//   if (dlg.DoModal() == IDOK) ...   // IDCANCEL: the reselect step failed,
//                                    // or the scanner stayed away
// After IDCANCEL the next box finds the scanner when it is back.
#include "CDialog.h"
#include "CString.h"
#include "DeviceProbe.h"
#include "TulmoToolIIResource.h"
#include <dbt.h>

typedef HDEVNOTIFY(WINAPI* PFN_REGISTERDEVICENOTIFICATIONA)(HANDLE hRecipient, LPVOID pFilter, DWORD dwFlags);
typedef BOOL(WINAPI* PFN_UNREGISTERDEVICENOTIFICATION)(HDEVNOTIFY hNotify);

class CWaitDeviceArrival : public CDialog {
public:
    enum { IDD = IDD_WAIT_DEVICE_ARRIVAL };
    enum { ModeReselect = 2 };
    // TimerStepDone: looks whether the reselect or probe under way ended.
    enum { TimerProbe = 100, TimerOfferCancel = 101, TimerGiveUp = 102, TimerStepDone = 103 };
    enum { DefaultCancelAfterSeconds = 60, DefaultLimitSeconds = 300 };
    enum { WM_RECONNECT = 0x404 };  // probe again
    enum { FirstProbeDelay = 12000, ProbeRetryDelay = 4000, StepDonePeriod = 100 };
    // How long one probe waits for the still-image lock.
    enum { ProbeLockTimeOut = CDeviceProbe::LockTimeOutMs };

    explicit CWaitDeviceArrival(CWnd* pParentWnd = nullptr);
    ~CWaitDeviceArrival() override;

    // Opens the box from its template with the translated font.
    INT_PTR DoModal() override;

    int m_nMode = ModeReselect;
    CString m_strText;  // empty: the attention text
    HDEVNOTIFY m_hNotify = nullptr;
    HMODULE m_hUser32 = nullptr;
    PFN_REGISTERDEVICENOTIFICATIONA m_pfnRegisterDeviceNotification = nullptr;
    PFN_UNREGISTERDEVICENOTIFICATION m_pfnUnregisterDeviceNotification = nullptr;

    BOOL OnInitDialog() override;
    BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData) override;
    void OnReconnect();
    void RegisterArrival();
    // Enter does nothing; Esc, the close box and Cancel end the box once
    // Cancel is offered.
    void OnOK() override {}
    void OnCancel() override;

    // The translated attention text, lines joined with "\n".
    static CString GetAttentionText();

    // Test seam: functions used in place of user32's (both null: user32's).
    // Returns nothing; affects boxes registering afterwards.
    static void SetDeviceNotificationFunctions(PFN_REGISTERDEVICENOTIFICATIONA pfnRegister,
                                               PFN_UNREGISTERDEVICENOTIFICATION pfnUnregister);

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;

private:
    enum Step { StepNone, StepReselect, StepProbe };
    // Reselect answers: the scanner was told and its transport unloaded,
    // or no transport held it.
    enum { Reselected = 1, NothingLoaded = 0 };

    void StartOverdueTimers();
    BOOL StartStep(Step step, CDeviceProbe::Step body);
    void OnStepDone(int nAnswer);
    void OnReselected(int nAnswer);
    void OnProbed(BOOL bFound);
    // Cancel or the limit: the box ends now, or once the step under way has.
    void RequestEnd(const char* pszWhy);
    // The scanner stayed away: the caller's operation fails.
    void GiveUp(const char* pszWhy);
    void StopWaitTimers();
    // Between steps only: no worker uses the scanner any more.
    void End(int nResult);

    BOOL m_bCancelOffered = FALSE;
    CDeviceProbe m_Probe;
    Step m_nStep = StepNone;        // what m_Probe runs
    BOOL m_bArrivalSeen = FALSE;    // an arrival set TimerProbe since opening
    BOOL m_bProbeWanted = FALSE;    // TimerProbe ran out while a step ran
    const char* m_pszEnding = nullptr;  // why the box ends once the step has
};

// Registers hWnd for arrivals of still-image device interfaces, on Windows
// NT only: loads user32 into hUser32 (when not yet loaded), looks up both
// notification functions (the test seam's when set) and registers the
// 32-byte still-image filter. Null when nothing was registered.
HDEVNOTIFY RegisterStillImageArrivals(HWND hWnd, HMODULE& hUser32, PFN_REGISTERDEVICENOTIFICATIONA& pfnRegister,
                                      PFN_UNREGISTERDEVICENOTIFICATION& pfnUnregister);
// Removes a registration that was made (hNotify set) and forgets it.
void UnregisterStillImageArrivals(HDEVNOTIFY& hNotify, PFN_UNREGISTERDEVICENOTIFICATION pfnUnregister);

// "Connecting. Please wait..." after the first failed probe, then one more
// "." for each further one.
CString AppendConnectingProgress(const CString& strShown);

// A time setting of the wait (seconds) as timer milliseconds: 0 for 0 or
// less (the caller gives that its own meaning), and a time too long for the
// timer as the longest it holds (USER_TIMER_MAXIMUM, about 24.8 days).
UINT DeviceWaitTimerMs(int nSeconds);
