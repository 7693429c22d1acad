/*
 * Runs the box shown while the scanner is reselected and must come back on the bus. In
 * ModeReselect, a worker step reselects and unloads the scanner. Probes then follow after a delay,
 * after each still-image arrival and after each failed probe, until one succeeds (IDOK) or the
 * operator or a time limit ends the box (IDCANCEL). Each step runs through m_Probe; TimerStepDone
 * polls for its answer, and OnStepDone routes it by m_nStep to OnReselected or OnProbed. Requests
 * that arrive while a step runs wait in m_bProbeWanted and m_pszEnding until it answers. The same
 * file holds the arrival registration helpers, whose user32 functions are looked up at run time
 * and can be replaced.
 */
#include "WaitDeviceArrival.h"
#include "CDialogTemplate.h"
#include "CmdError.h"
#include "DebugLog.h"
#include "Localization.h"
#include "OsVersion.h"
#include "ProfileSettings.h"
#include "ScannerParvane.h"
#include "TranslateDialog.h"

#include <atomic>
#include <cstring>

namespace {

// The marker AppendConnectingProgress looks for to tell the first failed probe from later ones.
const char kConnecting[] = "Connecting. Please wait...";

// {6BDD1FC6-810F-11D0-BEC7-08002BE2092F}: still-image devices.
const GUID kStillImageClass = {0x6BDD1FC6, 0x810F, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};

// Used only when both are set; otherwise the functions looked up in user32 apply.
std::atomic<PFN_REGISTERDEVICENOTIFICATIONA> g_pfnRegisterOverride{nullptr};
std::atomic<PFN_UNREGISTERDEVICENOTIFICATION> g_pfnUnregisterOverride{nullptr};

} // namespace

// The first call adds a line with the marker; each later call adds one dot. For example, "Text"
// becomes "Text\r\nConnecting. Please wait...", then "Text\r\nConnecting. Please wait....".
CString AppendConnectingProgress(const CString& strShown)
{
    CString s = strShown;
    if (s.Find(kConnecting) < 0) {
        s += "\r\n";
        s += kConnecting;
    } else {
        s += ".";
    }
    return s;
}

CWaitDeviceArrival::CWaitDeviceArrival(CWnd* pParentWnd) : CDialog(IDD, pParentWnd) {}

CWaitDeviceArrival::~CWaitDeviceArrival()
{
    if (m_hUser32)
        ::FreeLibrary(m_hUser32);
}

void CWaitDeviceArrival::SetDeviceNotificationFunctions(PFN_REGISTERDEVICENOTIFICATIONA pfnRegister,
                                                        PFN_UNREGISTERDEVICENOTIFICATION pfnUnregister)
{
    // Global and read at each registration, so the pair affects every box registered afterwards; a
    // null in either turns the override off.
    g_pfnRegisterOverride = pfnRegister;
    g_pfnUnregisterOverride = pfnUnregister;
}

CString CWaitDeviceArrival::GetAttentionText()
{
    // Each line is translated on its own, and the lines are joined by "\n" with none after the
    // last.
    static const char* const kLines[] = {
        "<Attention>",
        "Do not turn off your computer and scanner or do not disconnect cable.",
        "If you turn off your computer and scanner or disconnect cable while upgrading, the scanner "
        "will not work properly and you may need to call a service person for replacing parts.",
        "Do not run any applications.",
        "When you use a laptop computer, the power source should be taken via AC adapter, not via battery.",
        "Avoid going into stand-by mode during upgrading.",
    };
    CString s;
    for (size_t i = 0; i < sizeof kLines / sizeof kLines[0]; ++i) {
        if (i)
            s += "\n";
        s += TranslateString(kLines[i]);
    }
    return s;
}

INT_PTR CWaitDeviceArrival::DoModal()
{
    CDialogTemplate dlgTemplate;
    // Returns -1 without showing anything when the template cannot be loaded or its font cannot be
    // set.
    if (!InitTranslatedTemplate(*this, dlgTemplate, IDD, m_pParentWnd))
        return -1;
    return CDialog::DoModal();
}

BOOL CWaitDeviceArrival::OnInitDialog()
{
    CDialog::OnInitDialog();
    TranslateDialog(this);
    ::SendDlgItemMessageA(m_hWnd, IDC_WAIT_ICON, STM_SETICON, (WPARAM)::LoadIconA(nullptr, IDI_WARNING), 0);
    // In any other mode only the icon and translated texts are set: no registration, step or timer
    // starts. OnCancel then ignores Esc, because the cancel offer never comes.
    if (m_nMode != ModeReselect)
        return TRUE;

    // An empty m_strText shows the translated attention text.
    SetDlgItemText(IDC_WAIT_TEXT, m_strText.IsEmpty() ? GetAttentionText() : m_strText);
    // Hidden and disabled until TimerOfferCancel offers it.
    if (CWnd* pCancel = GetDlgItem(IDCANCEL)) {
        pCancel->ShowWindow(SW_HIDE);
        pCancel->EnableWindow(FALSE);
    }
    // Registered before the reselect, so that a quick return is not missed.
    RegisterArrival();
    // The worker answers NothingLoaded when no device is loaded, Reselected after the reselect and
    // unload, and Failed when there is no scanner or a CCmdError occurs. A missing scanner is
    // thrown so that it is logged on the same path.
    const BOOL bStarted = StartStep(StepReselect, [] {
        try {
            CScannerParvane* pScanner = AfxGetScanner();
            if (!pScanner)
                throw new CCmdError("No scanner");
            if (!pScanner->IsDeviceLoaded())
                return (int)NothingLoaded;
            pScanner->CmdReselect();
            pScanner->UnloadDevice();
            return (int)Reselected;
        } catch (CCmdError* e) {
            CCmdErrorPtr error(e);
            DebugLog("CWaitDeviceArrival: reselect failed: %s\n", (LPCSTR)error->GetErrorMessage());
        }
        return (int)CDeviceProbe::Failed;
    });
    // Without a worker thread the box ends at once; the registration already made is undone in
    // OnDestroy.
    if (!bStarted) {
        DebugLog("CWaitDeviceArrival: no thread for the reselect\n");
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // The wait limits start only once the reselect is actually running.
    StartOverdueTimers();
    return TRUE;
}

// Converts seconds to milliseconds in 64 bits and clamps the result to USER_TIMER_MAXIMUM; a value
// of 0 or less gives 0. For example, 30 gives 30000, and 3,000,000 seconds clamps instead of
// overflowing.
UINT DeviceWaitTimerMs(int nSeconds)
{
    if (nSeconds <= 0)
        return 0;
    const unsigned long long ms = (unsigned long long)nSeconds * 1000u;
    return ms > USER_TIMER_MAXIMUM ? (UINT)USER_TIMER_MAXIMUM : (UINT)ms;
}

void CWaitDeviceArrival::StartOverdueTimers()
{
    COvnArchiveLong cancelAfter, limit;
    const int nCancelAfter = ReadProfileLong(cancelAfter, "General", "DeviceWaitCancelAfter", DefaultCancelAfterSeconds);
    const int nLimit = ReadProfileLong(limit, "General", "DeviceWaitLimit", DefaultLimitSeconds);
    // Always set. A cancel-after of 0 or less gives 0 ms, which Windows raises to its minimum, so
    // cancel is offered almost at once.
    SetTimer(TimerOfferCancel, DeviceWaitTimerMs(nCancelAfter));
    // A limit of 0 or less means the box never gives up by itself.
    if (nLimit > 0)
        SetTimer(TimerGiveUp, DeviceWaitTimerMs(nLimit));
}

BOOL CWaitDeviceArrival::StartStep(Step step, CDeviceProbe::Step body)
{
    // m_nStep changes only when the worker started, so a failed start leaves nothing for
    // OnStepDone to route.
    if (!m_Probe.Start(std::move(body)))
        return FALSE;
    m_nStep = step;
    SetTimer(TimerStepDone, StepDonePeriod);
    return TRUE;
}

void CWaitDeviceArrival::OnStepDone(int nAnswer)
{
    // The poll timer and m_nStep are cleared before handling, because the handlers may start the
    // next step and set both again.
    KillTimer(TimerStepDone);
    const Step step = m_nStep;
    m_nStep = StepNone;
    if (step == StepReselect)
        OnReselected(nAnswer);
    else if (step == StepProbe)
        OnProbed(nAnswer > 0);
}

void CWaitDeviceArrival::OnReselected(int nAnswer)
{
    // A failed reselect ends the box without any probe.
    if (nAnswer == CDeviceProbe::Failed) {
        End(IDCANCEL);
        return;
    }
    if (m_pszEnding) {
        GiveUp(m_pszEnding);
        return;
    }
    // With nothing loaded, or a probe asked for during the reselect, the probe starts at once.
    // Otherwise it waits FirstProbeDelay, unless an arrival has already set TimerProbe.
    if (nAnswer == NothingLoaded || m_bProbeWanted) {
        m_bProbeWanted = FALSE;
        PostMessage(WM_RECONNECT);
    } else if (!m_bArrivalSeen) {
        // An arrival already seen has set the probe's time.
        SetTimer(TimerProbe, FirstProbeDelay);
    }
}

void CWaitDeviceArrival::OnProbed(BOOL bFound)
{
    if (bFound) {
        End(IDOK);
        return;
    }
    if (m_pszEnding) {
        GiveUp(m_pszEnding);
        return;
    }
    // A pending request is dropped, since the retry timer set below covers it.
    m_bProbeWanted = FALSE;
    CString strShown;
    GetDlgItemText(IDC_WAIT_TEXT, strShown);
    SetDlgItemText(IDC_WAIT_TEXT, AppendConnectingProgress(strShown));
    SetTimer(TimerProbe, ProbeRetryDelay);
}

void CWaitDeviceArrival::OnCancel()
{
    // Esc and the close box do nothing until the cancel offer has shown the button.
    if (m_bCancelOffered)
        RequestEnd("cancelled");
}

void CWaitDeviceArrival::RequestEnd(const char* pszWhy)
{
    // Only the first request counts; for example, a time-out after a cancel is ignored.
    if (m_pszEnding)
        return;
    // Timers stop first, so no probe or cancel offer fires while the box waits for the step to
    // end.
    StopWaitTimers();
    if (!m_Probe.IsUnderWay()) {
        GiveUp(pszWhy);
        return;
    }
    // The step's worker uses the scanner: the box goes once it has ended.
    m_pszEnding = pszWhy;
    // Only the pointer is kept; the shown callers pass string literals, which last for the whole
    // program.
    if (CWnd* pCancel = GetDlgItem(IDCANCEL))
        pCancel->EnableWindow(FALSE);
}

void CWaitDeviceArrival::GiveUp(const char* pszWhy)
{
    // The transport stays unloaded: the next box looks for the scanner
    // without a reselect.
    DebugLog("CWaitDeviceArrival: the scanner did not come back (%s)\n", pszWhy);
    End(IDCANCEL);
}

void CWaitDeviceArrival::StopWaitTimers()
{
    KillTimer(TimerProbe);
    KillTimer(TimerOfferCancel);
    KillTimer(TimerGiveUp);
}

void CWaitDeviceArrival::End(int nResult)
{
    StopWaitTimers();
    EndDialog(nResult);
}

void CWaitDeviceArrival::RegisterArrival()
{
    m_hNotify = RegisterStillImageArrivals(m_hWnd, m_hUser32, m_pfnRegisterDeviceNotification,
                                           m_pfnUnregisterDeviceNotification);
}

// Returns null on a non-NT system, when user32 cannot be loaded or when either function is
// missing. The module handle is kept in the caller's field, so it is loaded once and freed by the
// caller's destructor.
HDEVNOTIFY RegisterStillImageArrivals(HWND hWnd, HMODULE& hUser32, PFN_REGISTERDEVICENOTIFICATIONA& pfnRegister,
                                      PFN_UNREGISTERDEVICENOTIFICATION& pfnUnregister)
{
    if (!IsWindowsNT())
        return nullptr;
    if (!hUser32)
        hUser32 = ::LoadLibraryA("user32.dll");
    if (!hUser32)
        return nullptr;
    pfnRegister = reinterpret_cast<PFN_REGISTERDEVICENOTIFICATIONA>(
        reinterpret_cast<void*>(::GetProcAddress(hUser32, "RegisterDeviceNotificationA")));
    pfnUnregister = reinterpret_cast<PFN_UNREGISTERDEVICENOTIFICATION>(
        reinterpret_cast<void*>(::GetProcAddress(hUser32, "UnregisterDeviceNotification")));
    if (g_pfnRegisterOverride.load() && g_pfnUnregisterOverride.load()) {
        pfnRegister = g_pfnRegisterOverride.load();
        pfnUnregister = g_pfnUnregisterOverride.load();
    }
    if (!pfnRegister || !pfnUnregister)
        return nullptr;

    DEV_BROADCAST_DEVICEINTERFACE_A filter;
    // The value stored in dbcc_size, which Windows uses to tell the record's layout.
    static_assert(sizeof filter == 32, "the filter record is 32 bytes");
    // Zeroing leaves the name empty and the reserved field at 0, as a filter needs.
    std::memset(&filter, 0, sizeof filter);
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = kStillImageClass;
    // Notifications go to hWnd as WM_DEVICECHANGE. A null result means no arrivals are reported,
    // and only timer-driven probes remain.
    return pfnRegister(hWnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

BOOL CWaitDeviceArrival::OnDeviceChange(UINT nEventType, DWORD_PTR /*dwData*/)
{
    // Give the device time to settle before it is asked.
    if (nEventType == DBT_DEVICEARRIVAL && !m_pszEnding) {
        // Tells OnReselected not to replace the probe time set here. A later arrival resets
        // TimerProbe, so arrivals in quick succession push the probe back.
        m_bArrivalSeen = TRUE;
        SetTimer(TimerProbe, ProbeRetryDelay);
    }
    return TRUE;
}

void CWaitDeviceArrival::OnTimer(UINT_PTR nIDEvent)
{
    switch (nIDEvent) {
    case TimerOfferCancel:
        // One-shot: the offer is made once.
        KillTimer(TimerOfferCancel);
        if (m_pszEnding)
            return;
        m_bCancelOffered = TRUE;
        if (CWnd* pCancel = GetDlgItem(IDCANCEL)) {
            pCancel->EnableWindow(TRUE);
            pCancel->ShowWindow(SW_SHOW);
        }
        return;
    case TimerGiveUp:
        // The time-out takes the same path as a cancel; a box already ending ignores it.
        RequestEnd("time-out");
        return;
    case TimerStepDone: {
        int nAnswer = 0;
        // Without an answer the timer keeps polling every StepDonePeriod ms.
        if (m_Probe.TakeAnswer(nAnswer))
            OnStepDone(nAnswer);
        return;
    }
    case TimerProbe:
        // One-shot; each probe sets the next time again.
        KillTimer(TimerProbe);
        PostMessage(WM_RECONNECT);
        return;
    default:
        CDialog::OnTimer(nIDEvent);
    }
}

void CWaitDeviceArrival::OnReconnect()
{
    // A box that is ending starts no new step.
    if (m_pszEnding)
        return;
    if (m_Probe.IsUnderWay()) {
        // The reselect or the probe under way answers first.
        m_bProbeWanted = TRUE;
        return;
    }
    // The worker answers 1 when the scanner accepts SelectInterface within ProbeLockTimeOut, and 0
    // when there is no scanner, it refuses or an error is thrown.
    const BOOL bStarted = StartStep(StepProbe, [] {
        CScannerParvane* pScanner = AfxGetScanner();
        if (!pScanner)
            return 0;
        try {
            return pScanner->SelectInterface(0, ProbeLockTimeOut) ? 1 : 0;
        } catch (CCmdError* e) {
            // A device still starting up may refuse the INQUIRY: ask again later.
            CCmdErrorPtr error(e);
            DebugLog("CWaitDeviceArrival: probe failed: %s\n", (LPCSTR)error->GetErrorMessage());
        }
        return 0;
    });
    // No worker thread counts as a failed probe, so another try follows after ProbeRetryDelay.
    if (!bStarted)
        OnProbed(FALSE);
}

BOOL CWaitDeviceArrival::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_RECONNECT) {
        OnReconnect();
        *pResult = 0;
        return TRUE;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, pResult);
}

void CWaitDeviceArrival::OnDestroy()
{
    // Ended from outside while a step ran (the box itself ends only
    // between steps): its worker still uses the scanner.
    m_Probe.Finish();
    // The step is cleared and its timer killed, so no late poll routes an answer into a destroyed
    // box.
    m_nStep = StepNone;
    KillTimer(TimerStepDone);
    UnregisterStillImageArrivals(m_hNotify, m_pfnUnregisterDeviceNotification);
    CDialog::OnDestroy();
}

void UnregisterStillImageArrivals(HDEVNOTIFY& hNotify, PFN_UNREGISTERDEVICENOTIFICATION pfnUnregister)
{
    // The handle is cleared even without an unregister function, so a second call does nothing.
    if (hNotify && pfnUnregister)
        pfnUnregister(hNotify);
    hNotify = nullptr;
}
