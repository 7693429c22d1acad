/*
 * Shows how the scanner is connected and lets the user release and reconnect it. While the scanner
 * is taken up, a worker thread reads the sensor status once per wake, and the key-status timer
 * draws the USB picture from that reading. Disconnect stops the polling, unloads the device and
 * waits for it. It then starts presence ticks that probe asynchronously, and an answer of
 * StateTakenUp stops the probes and restarts the polling. m_csKeyStatus keeps status reads and
 * probes from using the scanner at once.
 */
#include "SupplierDlg.h"
#include "CmdErrorBox.h"
#include "Config.h"
#include "DCONCheckDlg.h"
#include "DataExchange.h"
#include "DebugLog.h"
#include "FactoryWaitDeviceDlg.h"
#include "ScannerParvane.h"
#include "UserRole.h"

CSupplierDlg::CSupplierDlg(CWnd* pParentWnd) : CDialog(IDD, pParentWnd) {}

CSupplierDlg::~CSupplierDlg()
{
    // Harmless after OnDestroy, since StopGetKeyStatus returns at once when no worker runs.
    StopGetKeyStatus();
}

void CSupplierDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SUPPLIER_PICTURE, m_picture);
}

BOOL CSupplierDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_bmpUsb3.LoadBitmap(IDB_SUPPLIER_USB3);
    m_bmpUsb2.LoadBitmap(IDB_SUPPLIER_USB2);
    m_bmpNoUsb.LoadBitmap(IDB_SUPPLIER_NO_USB);
    // Polling starts here only when the scanner is already taken up; otherwise a presence answer
    // starts it.
    if (m_nConnectionState == StateTakenUp)
        StartGetKeyStatus();
    return TRUE;
}

BOOL CSupplierDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_SUPPLIER_DISCONNECT && HIWORD(wParam) == BN_CLICKED) {
        OnBnClickedDisconnect();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CSupplierDlg::OnTimer(UINT_PTR nIDEvent)
{
    int nState = StateNoScanner;
    if (nIDEvent == TimerPresence) {
        CheckDevicePresence();
    } else if (nIDEvent == TimerKeyStatus) {
        OnKeyStatusTimer();
    } else if (nIDEvent == TimerPresenceDone && m_PresenceProbe.TakeAnswer(nState)) {
        KillTimer(TimerPresenceDone);
        OnPresenceAnswered(nState);
    }
    CDialog::OnTimer(nIDEvent);
}

void CSupplierDlg::OnDestroy()
{
    // The worker may be waiting or reading: it ends before the members go.
    StopGetKeyStatus();
    StopPresenceTimer();
    CDialog::OnDestroy();
}

// ---- polling ----------------------------------------------------------------

void CSupplierDlg::StartGetKeyStatus()
{
    if (m_KeyStatusWorker.IsRunning())
        return;
    // Cleared first so that a count left from an earlier run does not make the first tick draw a
    // stale status.
    InterlockedExchange(&m_nFreshKeyStatus, 0);
    if (!m_KeyStatusWorker.Start(GetKeyStatusProc, this))
        return;
    m_KeyStatusWorker.Wake();  // the first read goes at once
    SetTimer(TimerKeyStatus, KeyStatusPeriodMs);
}

void CSupplierDlg::StopGetKeyStatus()
{
    if (!m_KeyStatusWorker.IsRunning())
        return;
    m_KeyStatusWorker.Stop();
    if (m_hWnd)
        KillTimer(TimerKeyStatus);
}

UINT CSupplierDlg::GetKeyStatusProc(LPVOID pParam)
{
    CSupplierDlg* pDlg = static_cast<CSupplierDlg*>(pParam);
    // One read for each request of the timer.
    while (pDlg->m_KeyStatusWorker.Wait() == CWorker::Woken) {
        // Held across the device read so that it never overlaps a presence probe, which takes the
        // same lock.
        CCritSectLock hold(pDlg->m_csKeyStatus);
        InterlockedExchange(&pDlg->m_dwKeyStatus, (LONG)pDlg->GetKeyStatus());
        InterlockedIncrement(&pDlg->m_nFreshKeyStatus);
    }
    DebugLog("m_bPauseGetKeyStatus == TRUE\r\n");
    return 0;
}

DWORD CSupplierDlg::GetKeyStatus()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return 0;
    try {
        CByteArray data;
        pScanner->CmdReadSensorStatus(data);
        return SensorStatusWord(data.GetData(), data.GetSize());
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
        return 0;
    }
}

void CSupplierDlg::OnKeyStatusTimer()
{
    // Without a fresh read the worker is not woken again, so reads never pile up behind a slow
    // device; otherwise the next read is requested before the last one is drawn.
    if (m_nFreshKeyStatus <= 0)
        return;
    const DWORD dwStatus = (DWORD)m_dwKeyStatus;
    m_KeyStatusWorker.Wake();
    SetConnectionPicture(dwStatus);
    InterlockedDecrement(&m_nFreshKeyStatus);
}

UINT CSupplierDlg::ConnectionBitmapId(int nConnectionState, DWORD dwStatus)
{
    // Any state other than StateTakenUp shows no USB whatever the status; when taken up, the
    // StatusUsb3 bit picks USB3 and its absence USB2.
    if (nConnectionState != StateTakenUp)
        return IDB_SUPPLIER_NO_USB;
    return (dwStatus & StatusUsb3) ? IDB_SUPPLIER_USB3 : IDB_SUPPLIER_USB2;
}

void CSupplierDlg::SetConnectionPicture(DWORD dwStatus)
{
    HBITMAP hBitmap = m_bmpNoUsb;
    switch (ConnectionBitmapId(m_nConnectionState, dwStatus)) {
    case IDB_SUPPLIER_USB3:
        hBitmap = m_bmpUsb3;
        break;
    case IDB_SUPPLIER_USB2:
        hBitmap = m_bmpUsb2;
        break;
    }
    SendDlgItemMessage(IDC_SUPPLIER_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)hBitmap);
}

// ---- presence check -------------------------------------------------------

void CSupplierDlg::StartPresenceTimer()
{
    if (m_bPresenceTimer)
        return;
    m_bPresenceTimer = 1;
    SetTimer(TimerPresence, PresencePeriodMs);
}

void CSupplierDlg::StopPresenceTimer()
{
    // The probe is ended before its stored error is dropped, since ProbePresence writes
    // m_pPresenceError.
    m_PresenceProbe.Finish();
    m_pPresenceError.reset();
    if (m_hWnd) {
        KillTimer(TimerPresence);
        KillTimer(TimerPresenceDone);
    }
    m_bPresenceTimer = 0;
}

void CSupplierDlg::CheckDevicePresence()
{
    // Skipped while an error box from an earlier answer is open, when there is no scanner, or
    // while a probe still runs, so probes never overlap.
    if (m_bInPresenceCheck || !AfxGetScanner() || m_PresenceProbe.IsUnderWay())
        return;
    // Copied so that the probe uses the flag as it stood when the probe started.
    const int bReconnect = m_bReconnect;
    if (m_PresenceProbe.Start([this, bReconnect] { return ProbePresence(bReconnect); }))
        SetTimer(TimerPresenceDone, PresenceDonePeriodMs);
}

int CSupplierDlg::ProbePresence(int bReconnect)
{
    CScannerParvane* pScanner = AfxGetScanner();
    CCritSectLock hold(m_csKeyStatus);
    // A throw before the first select succeeds returns CDeviceProbe::Failed, and one after it
    // returns StateReleased; the error is kept for OnPresenceAnswered.
    int nReached = CDeviceProbe::Failed;
    try {
        if (!pScanner->SelectInterface(0, CDeviceProbe::LockTimeOutMs))
            return StateNoScanner;
        nReached = StateReleased;
        return bReconnect && pScanner->SelectInterface(0, CDeviceProbe::LockTimeOutMs) ? StateTakenUp
                                                                                                : StateReleased;
    } catch (CCmdError* e) {
        m_pPresenceError.reset(e);
    }
    return nReached;
}

void CSupplierDlg::OnPresenceAnswered(int nState)
{
    // Failed and StateTakenUp leave the state alone here; a taken-up answer is acted on only when
    // no error came with it.
    if (nState == StateNoScanner || nState == StateReleased)
        m_nConnectionState = nState;
    if (m_pPresenceError) {
        // Set while the box is modal so that presence ticks arriving meanwhile start no probe.
        m_bInPresenceCheck = true;
        ShowCmdErrorBox(m_pPresenceError.release());
        m_bInPresenceCheck = false;
        return;
    }
    if (nState == StateTakenUp) {
        StopPresenceTimer();
        m_nConnectionState = StateTakenUp;
        m_bReconnect = 0;
        StartGetKeyStatus();
    }
}

// ---- reconnection -----------------------------------------------------------

void CSupplierDlg::OnBnClickedDisconnect()
{
    StopGetKeyStatus();
    // A check of an earlier reconnection must not take the scanner up while
    // this one waits.
    StopPresenceTimer();
    m_bReconnect = 0;
    m_nConnectionState = StateReleased;
    // With the state released, this always draws the no-USB picture.
    SetConnectionPicture((DWORD)m_dwKeyStatus);
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    pScanner->UnloadDevice();

    const std::vector<WORD> productIds = GetReconnectProductIds();
    CConfig cfg(std::vector<CString>(), pScanner, nullptr);
    for (const CString& name : GetReconnectDeviceNames())
        cfg.m_listAccepted.push_back(name);
    // The wait's presence test replaces the scanner's accepted names (and
    // empties them when nothing answers): without a reconnection the
    // presence check looks for the scanner it had before.
    const std::vector<CString> previousNames = pScanner->m_listAcceptedNames;
    CFactoryWaitDeviceDlg wait(nullptr, cfg.m_listAccepted, &productIds);
    if (wait.DoModal() == IDOK && cfg.Probe()) {
        try {
            pScanner->GetSerialNumber();
        } catch (CCmdError* e) {
            // After a failed serial-number read the presence timer is not restarted.
            ShowCmdErrorBox(e);
            return;
        }
        // The polling starts from the presence check, which takes the
        // scanner up at its next tick.
    } else {
        pScanner->m_listAcceptedNames = previousNames;
    }
    // Either way, the presence timer now looks for the scanner and takes it up once both selects
    // succeed.
    m_bReconnect = 1;
    StartPresenceTimer();
}
