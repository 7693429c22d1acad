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

const char kConnecting[] = "Connecting. Please wait...";

// {6BDD1FC6-810F-11D0-BEC7-08002BE2092F}: still-image devices.
const GUID kStillImageClass = {0x6BDD1FC6, 0x810F, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};

std::atomic<PFN_REGISTERDEVICENOTIFICATIONA> g_pfnRegisterOverride{nullptr};
std::atomic<PFN_UNREGISTERDEVICENOTIFICATION> g_pfnUnregisterOverride{nullptr};

} // namespace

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
    g_pfnRegisterOverride = pfnRegister;
    g_pfnUnregisterOverride = pfnUnregister;
}

CString CWaitDeviceArrival::GetAttentionText()
{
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
    if (!InitTranslatedTemplate(*this, dlgTemplate, IDD, m_pParentWnd))
        return -1;
    return CDialog::DoModal();
}

BOOL CWaitDeviceArrival::OnInitDialog()
{
    CDialog::OnInitDialog();
    TranslateDialog(this);
    ::SendDlgItemMessageA(m_hWnd, IDC_WAIT_ICON, STM_SETICON, (WPARAM)::LoadIconA(nullptr, IDI_WARNING), 0);
    if (m_nMode != ModeReselect)
        return TRUE;

    SetDlgItemText(IDC_WAIT_TEXT, m_strText.IsEmpty() ? GetAttentionText() : m_strText);
    if (CWnd* pCancel = GetDlgItem(IDCANCEL)) {
        pCancel->ShowWindow(SW_HIDE);
        pCancel->EnableWindow(FALSE);
    }
    try {
        CScannerParvane* pScanner = AfxGetScanner();
        if (!pScanner)
            throw new CCmdError("No scanner");
        if (pScanner->IsDeviceLoaded()) {
            pScanner->CmdReselect();
            pScanner->UnloadDevice();
            SetTimer(TimerProbe, FirstProbeDelay);
        } else {
            PostMessage(WM_RECONNECT);
        }
    } catch (CCmdError* e) {
        CCmdErrorPtr error(e);
        DebugLog("CWaitDeviceArrival: reselect failed: %s\n", (LPCSTR)error->GetErrorMessage());
        EndDialog(IDCANCEL);
        return TRUE;
    }
    RegisterArrival();
    StartOverdueTimers();
    return TRUE;
}

void CWaitDeviceArrival::StartOverdueTimers()
{
    COvnArchiveLong cancelAfter, limit;
    const int nCancelAfter = ReadProfileLong(cancelAfter, "General", "DeviceWaitCancelAfter", DefaultCancelAfterSeconds);
    const int nLimit = ReadProfileLong(limit, "General", "DeviceWaitLimit", DefaultLimitSeconds);
    SetTimer(TimerOfferCancel, (UINT)(nCancelAfter > 0 ? nCancelAfter : 0) * 1000u);
    if (nLimit > 0)
        SetTimer(TimerGiveUp, (UINT)nLimit * 1000u);
}

void CWaitDeviceArrival::OnCancel()
{
    if (m_bCancelOffered)
        GiveUp("cancelled");
}

void CWaitDeviceArrival::GiveUp(const char* pszWhy)
{
    KillTimer(TimerProbe);
    KillTimer(TimerOfferCancel);
    KillTimer(TimerGiveUp);
    // The transport stays unloaded: the next box looks for the scanner
    // without a reselect.
    DebugLog("CWaitDeviceArrival: the scanner did not come back (%s)\n", pszWhy);
    EndDialog(IDCANCEL);
}

void CWaitDeviceArrival::RegisterArrival()
{
    m_hNotify = RegisterStillImageArrivals(m_hWnd, m_hUser32, m_pfnRegisterDeviceNotification,
                                           m_pfnUnregisterDeviceNotification);
}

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
    static_assert(sizeof filter == 32, "the filter record is 32 bytes");
    std::memset(&filter, 0, sizeof filter);
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = kStillImageClass;
    return pfnRegister(hWnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

BOOL CWaitDeviceArrival::OnDeviceChange(UINT nEventType, DWORD_PTR /*dwData*/)
{
    // Give the device time to settle before it is asked.
    if (nEventType == DBT_DEVICEARRIVAL)
        SetTimer(TimerProbe, ProbeRetryDelay);
    return TRUE;
}

void CWaitDeviceArrival::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TimerOfferCancel) {
        KillTimer(TimerOfferCancel);
        m_bCancelOffered = TRUE;
        if (CWnd* pCancel = GetDlgItem(IDCANCEL)) {
            pCancel->EnableWindow(TRUE);
            pCancel->ShowWindow(SW_SHOW);
        }
        return;
    }
    if (nIDEvent == TimerGiveUp) {
        GiveUp("time-out");
        return;
    }
    if (nIDEvent != TimerProbe) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    KillTimer(TimerProbe);
    PostMessage(WM_RECONNECT);
}

void CWaitDeviceArrival::OnReconnect()
{
    BOOL bFound = FALSE;
    CScannerParvane* pScanner = AfxGetScanner();
    if (pScanner) {
        try {
            bFound = pScanner->SelectInterface(0);
        } catch (CCmdError* e) {
            // A device still starting up may refuse the INQUIRY: ask again later.
            CCmdErrorPtr error(e);
            DebugLog("CWaitDeviceArrival: probe failed: %s\n", (LPCSTR)error->GetErrorMessage());
        }
    }
    if (bFound) {
        KillTimer(TimerProbe);
        EndDialog(IDOK);
        return;
    }
    CString strShown;
    GetDlgItemText(IDC_WAIT_TEXT, strShown);
    SetDlgItemText(IDC_WAIT_TEXT, AppendConnectingProgress(strShown));
    SetTimer(TimerProbe, ProbeRetryDelay);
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
    UnregisterStillImageArrivals(m_hNotify, m_pfnUnregisterDeviceNotification);
    CDialog::OnDestroy();
}

void UnregisterStillImageArrivals(HDEVNOTIFY& hNotify, PFN_UNREGISTERDEVICENOTIFICATION pfnUnregister)
{
    if (hNotify && pfnUnregister)
        pfnUnregister(hNotify);
    hNotify = nullptr;
}
