/*
 * Runs the factory dialog. A worker thread reads the scanner's sensor status word each time it is
 * woken, and a 100 ms timer shows that word in the indicators, enables Go to Application from the
 * start bit and starts the selected application by itself. Each operator step runs inside a
 * CStepScope, which stops the polling for the outermost step and restarts it afterwards if the
 * scanner is still being polled. A failed step reports its own message and throws CUserException,
 * which RunCommand drops, while a CCmdError goes to ShowCmdErrorBox. Starting the application
 * releases the scanner, delays the launch with a one-shot timer, and then lets the presence probe
 * timers watch until the scanner returns.
 */
#include "FactoryVSToolDlg.h"
#include "AdjustmentDlg.h"
#include "AfxCore.h"
#include "AfxException.h"
#include "AfxMessageBox.h"
#include "CFileDialog.h"
#include "CheckerIni.h"
#include "CmdError.h"
#include "CmdErrorBox.h"
#include "DCONCheckDlg.h"
#include "DebugLog.h"
#include "DevicePages.h"
#include "FactoryApplication.h"
#include "FactoryIndicators.h"
#include "FactoryKeys.h"
#include "FactorySerialNumber.h"
#include "ImageSensorSelector.h"
#include "LightGuideCorrection.h"
#include "MainAdjustCommands.h"
#include "ProfileSettings.h"
#include "ScannerParvane.h"
#include "SerialInputDlg.h"
#include "TranslateDialog.h"
#include "UserRole.h"
#include "WaitDeviceArrival.h"
#include "WinApp.h"
#include "ZentapChecksums.h"

#include <cstring>

namespace {

// The scanner's interface selected anew; a device error counts as not found.
BOOL SelectScanner(DWORD dwLockTimeOutMs = CSTIIF::LockTimeOutMs)
{
    // The thrown error goes to a CCmdErrorPtr and is not reported, so callers only see FALSE.
    try {
        return AfxGetScanner()->SelectInterface(0, dwLockTimeOutMs);
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
    }
    return FALSE;
}

// Where the presence check finds the scanner: not at all, present, or (for
// a scanner the dialog let go) taken back; a lock another program holds is
// waited for as briefly as the device-arrival wait does.
int CheckPresence(BOOL bRemoved)
{
    // With bRemoved TRUE, a second selection must also succeed to answer ConnectionPolling. For
    // example, if the first selection succeeds and the second fails, the answer is
    // ConnectionPresent. When bRemoved is FALSE, one successful selection answers
    // ConnectionPresent.
    if (!SelectScanner(CDeviceProbe::LockTimeOutMs))
        return CFactoryVSToolDlg::ConnectionNone;
    if (!bRemoved || !SelectScanner(CDeviceProbe::LockTimeOutMs))
        return CFactoryVSToolDlg::ConnectionPresent;
    return CFactoryVSToolDlg::ConnectionPolling;
}

// This is the byte offset of the serial field in the counter page. 108 plus the 16-byte field ends
// at 124, inside the 128-byte page that RunSerialSequence reads back.
const int kSerialOffset = 108;
const int kCounterPageSize = 128;
const int kImageSensorItems = 3;

// Adapts WriteDokotaiData to the wait-dialog worker signature, and is the default light worker
// that SetAdjustmentWorkers restores.
int LightGuideWorker(void* pSelector)
{
    return WriteDokotaiData(pSelector);
}

// These pointers are file-wide, so a worker set through SetAdjustmentWorkers applies to every
// dialog until it is set again.
WAITDIALOG_WORKER g_pfnRegistSensorWorker = RunRegistSensorAdjustment;
WAITDIALOG_WORKER g_pfnLightWorker = LightGuideWorker;

// Entry i is the edit for checksum section i + 1, which matches GetZentapIniKey(i + 1) in the
// checksum check.
const int kZentapEdits[ZentapSectionCount] = {IDC_FACTORY_SUM1, IDC_FACTORY_SUM2, IDC_FACTORY_SUM3};

// The handler's start and end lines of the debug log.
class CHandlerLog {
public:
    // The destructor writes the end line on every way out, exceptions included. The name pointer
    // is kept, not copied, so it must outlive the object; callers pass string literals.
    explicit CHandlerLog(const char* pszName) : m_pszName(pszName) { DebugLog("%s start\r\n", m_pszName); }
    ~CHandlerLog() { DebugLog("%s end\r\n", m_pszName); }

private:
    const char* m_pszName;
};

// The registration-sensor step: the adjustment, then half a second for the
// sensors to settle.
int RegistSensorStep(void* pArg)
{
    // The pause happens whether the adjustment worked or not. A non-zero result is what
    // RunAllAdjustment treats as failure.
    const int result = g_pfnRegistSensorWorker(pArg);
    ::Sleep(500);
    return result;
}

// Ignores its argument and answers 1 unless RunMotorCheck throws.
int MotorCheckOperation(void*)
{
    AfxGetScanner()->RunMotorCheck();
    return 1;
}

// A step that failed after its own message ends the run of steps.
[[noreturn]] void FailStep(const char* pszMessage)
{
    // The thrown CUserException carries no message of its own. OnBnClickedAlladjust and RunCommand
    // catch it as CException and delete it without showing anything further.
    AfxMessageBox(pszMessage);
    AfxThrowUserException();
}

} // namespace

// Stops the polling for one step (the outermost of nested steps) and starts
// it again afterwards while the scanner is connected and the dialog stays.
class CFactoryVSToolDlg::CStepScope {
public:
    // Only the step that raises the depth from 0 stops the polling. For example, Set (depth 1)
    // runs All Adjustment (depth 2), and only Set's scope restarts the polling when it unwinds.
    // The restart is skipped while the dialog is ending, when the connection is not
    // ConnectionPolling, or once the window is gone.
    explicit CStepScope(CFactoryVSToolDlg& dlg) : m_dlg(dlg)
    {
        if (m_dlg.m_nStepDepth++ == 0)
            m_dlg.StopPolling();
    }
    ~CStepScope()
    {
        if (--m_dlg.m_nStepDepth == 0 && !m_dlg.m_bEnding && m_dlg.m_nConnection == ConnectionPolling &&
            m_dlg.m_hWnd)
            m_dlg.StartPolling();
    }
    CStepScope(const CStepScope&) = delete;
    CStepScope& operator=(const CStepScope&) = delete;

private:
    CFactoryVSToolDlg& m_dlg;
};

// The busy counter, raised for one run of All Adjustment.
class CBusyScope {
public:
    // The counter is raised and lowered interlocked, and it drops even when the run throws.
    // NextStepPrefix and NextStepNumber number the sub-steps only while it is non-zero.
    explicit CBusyScope(volatile LONG& nBusy) : m_nBusy(nBusy) { ::InterlockedIncrement(&m_nBusy); }
    ~CBusyScope() { ::InterlockedDecrement(&m_nBusy); }
    CBusyScope(const CBusyScope&) = delete;
    CBusyScope& operator=(const CBusyScope&) = delete;

private:
    volatile LONG& m_nBusy;
};

// A null argument puts back the tool's own worker for that step.
void CFactoryVSToolDlg::SetAdjustmentWorkers(WAITDIALOG_WORKER pfnRegistSensor, WAITDIALOG_WORKER pfnLight)
{
    g_pfnRegistSensorWorker = pfnRegistSensor ? pfnRegistSensor : RunRegistSensorAdjustment;
    g_pfnLightWorker = pfnLight ? pfnLight : LightGuideWorker;
}

CFactoryVSToolDlg::CFactoryVSToolDlg(CWnd* pParentWnd) : CDialog(IDD, pParentWnd) {}

CFactoryVSToolDlg::~CFactoryVSToolDlg()
{
    // A window that never opened, or closed without its destruction
    // handler, still leaves no thread behind.
    StopPolling();
}

INT_PTR CFactoryVSToolDlg::DoModal()
{
    // Only when no template was supplied is the translated one built. If that fails, the failure
    // is logged and the dialog still runs through CDialog::DoModal.
    if (!m_hDialogTemplate && !m_lpDialogTemplate && !InitTranslatedTemplate(*this, m_Template, IDD))
        DebugLog("CFactoryVSToolDlg : template %d without the translated font\r\n", IDD);
    return CDialog::DoModal();
}

// Enabling goes with showing, so a hidden control cannot take a click; a missing control is
// ignored.
void CFactoryVSToolDlg::ShowItem(int nID, BOOL bShow)
{
    if (CWnd* pWnd = GetDlgItem(nID)) {
        pWnd->EnableWindow(bShow);
        pWnd->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    }
}

// A linear search over the pictures loaded in OnInitDialog. An id that was never loaded gives
// nullptr, which STM_SETIMAGE then receives.
HBITMAP CFactoryVSToolDlg::Picture(int nBitmapId)
{
    for (int i = 0; i < m_nPictures; ++i)
        if (m_Pictures[i].nId == nBitmapId)
            return m_Pictures[i].bitmap;
    return nullptr;
}

BOOL CFactoryVSToolDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int nID : {IDC_FACTORY_ALL_ADJUST, IDC_FACTORY_MOTOR, IDC_FACTORY_GOTO_APP, IDC_FACTORY_SELECT_APP, IDCANCEL})
        if (CWnd* pButton = GetDlgItem(nID))
            pButton->ModifyStyle(0, BS_LEFT);
    SetWindowText(AfxGetAppName());

    // The section name is still empty: the value lies under the tool's key.
    ReadProfileLong(m_CounterClear, m_strSection, "Counter Clear for Factory Mode", 1);
    if (CWnd* pBox = GetDlgItem(IDC_FACTORY_COUNTER_CLEAR)) {
        pBox->ShowWindow(SW_SHOW);
        pBox->EnableWindow(TRUE);
    }
    CheckDlgButton(IDC_FACTORY_COUNTER_CLEAR, m_CounterClear.value ? BST_CHECKED : BST_UNCHECKED);

    ShowItem(IDC_FACTORY_MAC_INDICATOR, FALSE);
    ShowItem(IDC_FACTORY_MAC, FALSE);
    for (int nID : {IDC_FACTORY_SUM3, IDC_FACTORY_BIT21})
        ShowItem(nID, TRUE);

    if (HWND hSelector = ::GetDlgItem(m_hWnd, IDC_FACTORY_SENSOR_VERSION)) {
        ::ShowWindow(hSelector, SW_SHOW);
        CreateImageSensorImageList(m_ImageList, 3);
        FillImageSensorSelector(hSelector, m_ImageList);
    }

    TranslateDialog(this);
    m_MacOn.LoadBitmap(IDB_FACTORY_MAC_ON);
    m_MacOff.LoadBitmap(IDB_FACTORY_MAC_OFF);
    m_AdjustOk.SetBitmapId(IDB_FACTORY_OK);
    m_MotorOk.SetBitmapId(IDB_FACTORY_OK);
    m_AdjustOk.SubclassDlgItem(IDC_FACTORY_OK_ADJUST, this);
    m_MotorOk.SubclassDlgItem(IDC_FACTORY_OK_MOTOR, this);
    for (int nID : {IDC_FACTORY_OK_ADJUST, IDC_FACTORY_OK_MOTOR, IDC_FACTORY_OK_SERIAL, IDC_FACTORY_OK_SPEED,
                    IDC_FACTORY_OK_CHECKSUM, IDC_FACTORY_BIT21})
        ShowItem(nID, FALSE);

    COvnArchiveLong mac;
    ReadProfileLong(mac, "General", "MachineVersion", 0);
    CheckDlgButton(IDC_FACTORY_MAC, mac.value ? BST_CHECKED : BST_UNCHECKED);
    if (CWnd* pMac = GetDlgItem(IDC_FACTORY_MAC_INDICATOR))
        pMac->SendMessage(STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)(HBITMAP)(mac.value ? m_MacOn : m_MacOff));

    // From here on, a scanner still counts as connected for the step scopes and
    // ClearCountersOnLeaving.
    m_nConnection = ConnectionPolling;
    // The section name is set only after the counter-clear value above has been read.
    m_strSection = "Factory";
    ReadProfileString(m_SelectedApp, m_strSection, "Selected Application", "");

    m_Indicator31.SubclassDlgItem(IDC_FACTORY_BIT31, this);
    m_Indicator30.SubclassDlgItem(IDC_FACTORY_BIT30, this);
    m_Indicator29.SubclassDlgItem(IDC_FACTORY_BIT29, this);
    m_Indicator28.SubclassDlgItem(IDC_FACTORY_BIT28, this);
    size_t nIndicators = 0;
    const FactoryIndicator* pIndicators = GetFactoryIndicators(&nIndicators);
    // Each indicator adds two pictures, its set and clear bitmaps, and the loop stops before
    // overrunning the 20 slots. For example, 10 indicators fill exactly 20, which matches the 10
    // entries of m_ShownBitmaps.
    for (size_t i = 0; i < nIndicators && m_nPictures + 2 <= (int)(sizeof m_Pictures / sizeof m_Pictures[0]); ++i) {
        for (int nId : {pIndicators[i].nSetBitmap, pIndicators[i].nClearBitmap}) {
            m_Pictures[m_nPictures].nId = nId;
            m_Pictures[m_nPictures].bitmap.LoadBitmap(nId);
            ++m_nPictures;
        }
    }
    // The polling starts before the speed settings are read. StartPolling wakes the worker, so the
    // first status read is already under way.
    StartPolling();

    COvnArchiveLong value;
    m_nScanSpeedMeasureMax = ReadProfileLong(value, "General", "ScanSpeedMeasureMax", 15);
    // The minimum is stored in hundredths: the default 830 becomes 8.3 and is shown as "8.30".
    m_dMinimumSpeed = ReadProfileLong(value, "General", "ScanSpeedMeasureMin", 830) / 100.0;
    m_nMeasureScanCount = ReadProfileLong(value, "General", "MeasureScanCount", 6);
    CString text;
    text.Format("%d", m_nScanSpeedMeasureMax);
    SetDlgItemText(IDC_FACTORY_SPEED_MAX, text);
    text.Format("%2.2f", m_dMinimumSpeed);
    SetDlgItemText(IDC_FACTORY_SPEED_MIN, text);
    text.Format("%d", m_nMeasureScanCount);
    SetDlgItemText(IDC_FACTORY_SCAN_COUNT, text);
    const BOOL bMac = IsDlgButtonChecked(IDC_FACTORY_MAC) == BST_CHECKED;
    // The serial prefix follows the machine-version box, as just read from the profile.
    SetDlgItemText(IDC_FACTORY_SERIAL_PREFIX,
                   ReadToolIniString("SerialNumber", bMac ? "HEAD_Mac" : "HEAD", bMac ? "FM" : "FEA"));

    RefreshDeviceInfo();
    // The entered serial is read-only, so it changes only through the Set step's input dialog.
    SendDlgItemMessage(IDC_FACTORY_SERIAL_ENTERED, EM_SETREADONLY, TRUE);
    return TRUE;
}

// ---- polling ---------------------------------------------------------------

void CFactoryVSToolDlg::StartPolling()
{
    // An already running worker is not started twice. If Start fails, no status timer is set
    // either.
    if (m_PollWorker.IsRunning() || !m_PollWorker.Start(PollThread, this))
        return;
    m_PollWorker.Wake();  // the first read goes at once
    SetTimer(TimerStatus, StatusPeriod);
}

void CFactoryVSToolDlg::StopPolling()
{
    // This makes the call harmless in both OnDestroy and the destructor. The timer is killed only
    // while a window exists.
    if (!m_PollWorker.IsRunning())
        return;
    m_PollWorker.Stop();
    if (m_hWnd)
        KillTimer(TimerStatus);
    // A word read before the stop is stale once a step has run.
    ::InterlockedExchange(&m_nFresh, 0);
}

UINT CFactoryVSToolDlg::PollThread(LPVOID pParam)
{
    CFactoryVSToolDlg* pDlg = static_cast<CFactoryVSToolDlg*>(pParam);
    // One read for each request of the timer.
    while (pDlg->m_PollWorker.Wait() == CWorker::Woken) {
        // If the read throws, the word stays 0 and is still stored and counted as fresh, so the
        // indicators show the all-clear word.
        DWORD dwWord = 0;
        try {
            CByteArray data;
            AfxGetScanner()->CmdReadSensorStatus(data);
            dwWord = SensorStatusWord(data.GetData(), data.GetSize());
        } catch (CCmdError* e) {
            CCmdErrorPtr dropped(e);
        } catch (...) {
        }
        ::InterlockedExchange(&pDlg->m_dwStatus, (LONG)dwWord);
        ::InterlockedIncrement(&pDlg->m_nFresh);
    }
    // Reached once Wait answers anything other than Woken, as it does after Stop.
    DebugLog("m_bPauseGetKeyStatus == TRUE\r\n");
    return 0;
}

void CFactoryVSToolDlg::OnStatusTick()
{
    // Nothing is shown while a step runs or before a new word has arrived. The next read is
    // requested before the word is shown.
    if (m_nStepDepth > 0 || m_nFresh <= 0)
        return;
    const DWORD dwWord = (DWORD)m_dwStatus;
    m_PollWorker.Wake();
    ShowIndicators(dwWord);
    const BOOL bStart = (dwWord & FactoryStartApplicationBit) != 0;
    if (CWnd* pButton = GetDlgItem(IDC_FACTORY_GOTO_APP))
        pButton->EnableWindow(bStart);
    ::InterlockedDecrement(&m_nFresh);
    // A refused or failed automatic start is retried only after the start bit has read clear once.
    // GoToApplication also checks the button that was just enabled or disabled from this same bit.
    if (!bStart)
        m_bAutoStartRefused = FALSE;
    else if (!m_bAutoStartRefused)
        GoToApplication();
}

void CFactoryVSToolDlg::ShowIndicators(DWORD dwWord)
{
    size_t nIndicators = 0;
    const FactoryIndicator* pIndicators = GetFactoryIndicators(&nIndicators);
    // A control whose picture equals the last one sent is skipped. m_ShownBitmaps starts at 0, so
    // the first word's pictures are all compared against 0.
    for (size_t i = 0; i < nIndicators && i < sizeof m_ShownBitmaps / sizeof m_ShownBitmaps[0]; ++i) {
        const int nBitmap = FactoryIndicatorBitmap(pIndicators[i], dwWord);
        if (m_ShownBitmaps[i] == nBitmap)
            continue;
        m_ShownBitmaps[i] = nBitmap;
        if (CWnd* pWnd = GetDlgItem(pIndicators[i].nControlId)) {
            pWnd->SendMessage(STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)Picture(nBitmap));
            pWnd->Invalidate();
        }
    }
}

int CFactoryVSToolDlg::GetShownIndicatorBitmap(int nControlId) const
{
    size_t nIndicators = 0;
    const FactoryIndicator* pIndicators = GetFactoryIndicators(&nIndicators);
    for (size_t i = 0; i < nIndicators && i < sizeof m_ShownBitmaps / sizeof m_ShownBitmaps[0]; ++i)
        if (pIndicators[i].nControlId == nControlId)
            return m_ShownBitmaps[i];
    // This is also the answer for a control that is not among the indicators.
    return 0;
}

// ---- device information ---------------------------------------------------

void CFactoryVSToolDlg::RefreshDeviceInfo()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    CString serial;
    // In boot mode the serial is not asked for, and a failed read also leaves it empty in the
    // dialog.
    if (!pScanner->m_bBootMode) {
        try {
            serial = pScanner->GetSerialNumber();
        } catch (CCmdError* e) {
            CCmdErrorPtr dropped(e);
        }
    }
    SetDlgItemText(IDC_FACTORY_PRODUCT, pScanner->m_strProduct);
    SetDlgItemText(IDC_FACTORY_SERIAL_READ, serial);
    ShowImageSensorVersion();
}

void CFactoryVSToolDlg::ShowImageSensorVersion()
{
    CScannerParvane* pScanner = AfxGetScanner();
    int nFront = 1, nBack = 1;
    try {
        CString name, version;
        // The version is compared as text with strcmp. "1.00.000" or above by character order asks
        // for the sensor types, while "0.99.999" or a failed version read keeps both types at 1.
        if (pScanner->CmdReadDeviceVersion(0, name, version) && std::strcmp(version, "1.00.000") >= 0)
            pScanner->GetImageSensorTypes(nFront, nBack);
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
        // The types are reset because GetImageSensorTypes may have changed them before it threw.
        nFront = nBack = 1;
    }
    SendDlgItemMessage(IDC_FACTORY_SENSOR_VERSION, CB_SETCURSEL,
                       (WPARAM)ImageSensorItemFromTypes(nFront, nBack, kImageSensorItems));
}

// ---- messages --------------------------------------------------------------

BOOL CFactoryVSToolDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_WINDOWPOSCHANGED) {
        const WINDOWPOS* pPos = reinterpret_cast<const WINDOWPOS*>(lParam);
        // WM_FIRST_SHOW is posted only once, at the first show. The checksum check and the Set
        // step therefore run with the window visible, not inside OnInitDialog.
        if (!m_bFirstShowPosted && pPos && (pPos->flags & SWP_SHOWWINDOW)) {
            m_bFirstShowPosted = TRUE;
            PostMessage(WM_FIRST_SHOW);
        }
    } else if (message == WM_FIRST_SHOW) {
        OnFirstShow();
        *pResult = 0;
        return TRUE;
    }
    // WM_WINDOWPOSCHANGED still goes on to CDialog after the post.
    return CDialog::OnWndMsg(message, wParam, lParam, pResult);
}

void CFactoryVSToolDlg::OnFirstShow()
{
    try {
        // A failed checksum check is dropped here so that the Set step still follows.
        OnBnClickedCheckZentapChecksum();
    } catch (CException* e) {
        e->Delete();
    }
    RunCommand(IDC_FACTORY_SET_SERIAL);
}

BOOL CFactoryVSToolDlg::PreTranslateMessage(MSG* pMsg)
{
    // Only keys for this window or one of its children are mapped. Whether the serial edit has the
    // focus is passed along with the key.
    if (pMsg->message == WM_KEYDOWN && m_hWnd && (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd))) {
        HWND hSerial = ::GetDlgItem(m_hWnd, IDC_FACTORY_SERIAL_ENTERED);
        const int nAction = FactoryKeyCommand((UINT)pMsg->wParam, hSerial && ::GetFocus() == hSerial);
        if (nAction == FactoryKeySwallow)
            return TRUE;
        if (nAction != FactoryKeyPass) {
            RunCommand(nAction);
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CFactoryVSToolDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int nID = LOWORD(wParam);
    // Only clicks on the listed buttons go through RunCommand, so a button and its key share the
    // pending-start guard and the error handling there.
    if (HIWORD(wParam) != BN_CLICKED)
        return CDialog::OnCommand(wParam, lParam);
    switch (nID) {
    case IDC_FACTORY_SET_SERIAL:
    case IDC_FACTORY_ALL_ADJUST:
    case IDC_FACTORY_MOTOR:
    case IDC_FACTORY_MEASURE_SPEED:
    case IDC_FACTORY_CHECKSUM:
    case IDC_FACTORY_GOTO_APP:
    case IDC_FACTORY_SELECT_APP:
    case IDCANCEL:
        RunCommand(nID);
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

void CFactoryVSToolDlg::RunCommand(int nID)
{
    // Every command is ignored while an application start is pending, Close included, because the
    // scanner has already been released.
    if (!m_strPendingApp.IsEmpty())
        return;
    try {
        switch (nID) {
        case IDC_FACTORY_SET_SERIAL:
            OnBnClickedMorter2();
            break;
        case IDC_FACTORY_ALL_ADJUST:
            OnBnClickedAlladjust();
            break;
        case IDC_FACTORY_MOTOR:
            OnBnClickedMorter();
            break;
        case IDC_FACTORY_MEASURE_SPEED:
            OnBnClickedMeasureSpeed();
            break;
        case IDC_FACTORY_CHECKSUM:
            OnBnClickedCheckZentapChecksum();
            break;
        case IDC_FACTORY_GOTO_APP:
            OnBnClickedGotoapp();
            break;
        case IDC_FACTORY_SELECT_APP:
            OnBnClickedSelectApp();
            break;
        case IDCANCEL:
            OnBnClickedCancel();
            break;
        default:
            break;
        }
    } catch (CException* e) {
        // The step has told the operator already.
        e->Delete();
    } catch (CCmdError* e) {
        // A command error that no step caught is shown here.
        ShowCmdErrorBox(e);
    }
}

void CFactoryVSToolDlg::OnTimer(UINT_PTR nIDEvent)
{
    int nConnection = ConnectionNone;
    switch (nIDEvent) {
    case TimerStatus:
        OnStatusTick();
        break;
    case TimerPresence:
        PresenceCheck();
        break;
    case TimerPresenceDone:
        // TimerPresenceDone keeps ticking until the probe has an answer, and it is killed before
        // the answer is applied.
        if (m_PresenceProbe.TakeAnswer(nConnection)) {
            KillTimer(TimerPresenceDone);
            OnPresenceAnswered(nConnection);
        }
        break;
    case TimerStartApplication:
        StartPendingApplication();
        break;
    default:
        CDialog::OnTimer(nIDEvent);
    }
}

void CFactoryVSToolDlg::OnDestroy()
{
    DebugLog("CFactoryVSToolDlg::OnDestroy\r\n");
    // Written only when checked: the fresh object's loaded value is 0.
    COvnArchiveLong mac(IsDlgButtonChecked(IDC_FACTORY_MAC) == BST_CHECKED ? 1 : 0, 0);
    // Writes to the General section and the MachineVersion entry that OnInitDialog read from.
    mac.section = "General";
    mac.entry = "MachineVersion";
    WriteProfileLong(mac);
    // Polling stops before the presence timer and probe end. Clearing the pending path means a
    // launch that has not yet fired is dropped along with its killed timer.
    StopPolling();
    KillTimer(TimerPresence);
    m_bPresenceTimer = FALSE;
    m_PresenceProbe.Finish();
    KillTimer(TimerPresenceDone);
    KillTimer(TimerStartApplication);
    m_strPendingApp.Empty();
    CDialog::OnDestroy();
    DebugLog("CFactoryVSToolDlg::OnDestroy successfully end\r\n");
}

// ---- 1 : Set ----------------------------------------------------------------

void CFactoryVSToolDlg::OnBnClickedMorter2()
{
    CHandlerLog log("CFactoryVSToolDlg::OnBnClickedMorter2");
    CStepScope step(*this);
    RunSerialSequence();
}

void CFactoryVSToolDlg::RunSerialSequence()
{
    // Sequence: ask for the entry, write its 16-byte field into the counter page, run All
    // Adjustment, read the page back to verify the serial, then offer the motor check.
    CSerialInputDlg input(this);
    const INT_PTR nInput = input.DoModal();
    const CString entry = input.m_strSerialNumber;
    if (nInput != IDOK) {
        // Esc: nothing is written; the entry stays in view.
        SetDlgItemText(IDC_FACTORY_SERIAL_ENTERED, entry);
        return;
    }
    CString kept;
    BYTE field[FactorySerialFieldSize];
    // For example, the entry "AB123456789" keeps "23456789" and gives a field of those eight bytes
    // followed by eight zero bytes. An entry such as "1234567" is refused.
    if (!MakeFactorySerialField(entry, &kept, field)) {
        SetDlgItemText(IDC_FACTORY_SERIAL_ENTERED, entry);
        AfxMessageBox("Length of serial number is invalid!");
        return;
    }
    SetDlgItemText(IDC_FACTORY_SERIAL_ENTERED, kept);

    CScannerParvane* pScanner = AfxGetScanner();
    try {
        // The callback copies the field into the page at byte 108. The OK mark only says the patch
        // call returned; the read-back below decides whether the mark stays.
        pScanner->PatchServiceData(CounterPage::Qualifier,
                                   [&](BYTE* p) { std::memcpy(p + kSerialOffset, field, sizeof field); });
        ShowItem(IDC_FACTORY_OK_SERIAL, TRUE);
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
    }
    if (CWnd* pSerial = GetDlgItem(IDC_FACTORY_SERIAL_READ))
        pSerial->SetFocus();
    RefreshDeviceInfo();

    try {
        // All Adjustment has already reported its own failure. Ending here skips the serial
        // verification and the motor check.
        OnBnClickedAlladjust();
    } catch (CException* e) {
        e->Delete();
        return;
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
        return;
    }

    BOOL bWritten = FALSE;
    try {
        CByteArray page;
        page.SetSize(kCounterPageSize);
        pScanner->CmdReadServiceData(page);
        // An answer shorter than 124 bytes counts as not written, so memcmp never reads past the
        // page.
        bWritten = page.GetSize() >= kSerialOffset + (INT_PTR)sizeof field &&
                   std::memcmp(page.GetData() + kSerialOffset, field, sizeof field) == 0;
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
    }
    if (!bWritten) {
        ShowItem(IDC_FACTORY_OK_SERIAL, FALSE);
        AfxShowMessageBox(nullptr, "Error Write Serial Number.", "Error", MB_OK | MB_ICONERROR);
        return;
    }
    // The motor check follows only when the box answers IDOK.
    if (AfxMessageBox("Start Motor Check.", MB_OK) == IDOK)
        OnBnClickedMorter();
}

// ---- 2: All Adjustment ----------------------------------------------------

CString CFactoryVSToolDlg::NextStepPrefix()
{
    CString prefix;
    // For example, the first call in a run gives "No.1\n\n" and the next gives "No.2\n\n".
    if (m_nBusy)
        prefix.Format("No.%d\n\n", ++m_nStep);
    return prefix;
}

int CFactoryVSToolDlg::NextStepNumber()
{
    // Shares m_nStep with NextStepPrefix. In All Adjustment the sensor wait is No.1, the
    // adjustment dialog 2 and the light wait 3.
    return m_nBusy ? ++m_nStep : 0;
}

void CFactoryVSToolDlg::OnBnClickedAlladjust()
{
    DebugLog("CFactoryVSToolDlg::OnBnClickedAlladjust start\r\n");
    // Every failure leaves this handler as a CUserException after it has been reported; a
    // CCmdError is shown here first. The end line is logged on each path.
    try {
        RunAllAdjustment();
    } catch (CException* e) {
        e->Delete();
        DebugLog("CFactoryVSToolDlg::OnBnClickedAlladjust end\r\n");
        AfxThrowUserException();
    } catch (CCmdError* e) {
        ShowCmdErrorBox(e);
        DebugLog("CFactoryVSToolDlg::OnBnClickedAlladjust end\r\n");
        AfxThrowUserException();
    }
    DebugLog("CFactoryVSToolDlg::OnBnClickedAlladjust end\r\n");
}

void CFactoryVSToolDlg::RunAllAdjustment()
{
    // The busy counter goes up before the step number is reset, so every sub-step prompt is
    // numbered from 1.
    CBusyScope busy(m_nBusy);
    m_nStep = 0;
    UpdateWindow();
    CStepScope step(*this);
    // The mark is hidden, though left enabled, from the start of each run, and it returns only at
    // the end.
    if (CWnd* pMark = GetDlgItem(IDC_FACTORY_OK_ADJUST)) {
        pMark->EnableWindow(TRUE);
        pMark->ShowWindow(SW_HIDE);
    }

    {
        CWaitDialog wait(this);
        wait.SetMessage(NextStepPrefix() + "RegistSensorAdjustment", TRUE);
        // A non-zero answer from the worker is a failure, and FailStep ends the run.
        if (wait.Run(RegistSensorStep, nullptr) != 0)
            FailStep("Regist Sensor Adjustment : Error");
    }
    {
        CAdjustmentDlg adjustment(this);
        CDialogTemplate dlgTemplate;
        InitTranslatedTemplate(adjustment, dlgTemplate, CAdjustmentDlg::IDD, this);
        // The first pass checks the sensor connection and runs the registration adjustment,
        // without clearing counters.
        adjustment.m_bCheckSensorConnection = 1;
        adjustment.m_bRegistAdjustment = 1;
        adjustment.m_bClearCounters = 0;
        adjustment.m_nNumber = NextStepNumber();
        if (adjustment.DoModal() != IDOK)
            FailStep("Regist Adjustment : Error");
    }
    RefreshDeviceInfo();
    {
        // The light worker receives a pointer to this int, which stays 0 here.
        static int s_nLightSelector = 0;
        CWaitDialog wait(this);
        wait.SetMessage(NextStepPrefix() + "Wait!\nA minute to complete for Light Adjustment.", TRUE);
        if (wait.Run(g_pfnLightWorker, &s_nLightSelector) != 0)
            FailStep("Light Adjustment : Error");
    }
    {
        CWaitDeviceArrival arrival(this);
        arrival.m_nMode = CWaitDeviceArrival::ModeReselect;
        arrival.m_strText = "Wait!\nA little more.";
        // If the scanner does not come back, the connection is set to ConnectionNone first, so the
        // step scope does not restart polling when it unwinds.
        if (arrival.DoModal() != IDOK) {
            // No polling of a scanner that is away; the presence check takes
            // it back once it returns.
            m_nConnection = ConnectionNone;
            WatchForReturn();
            FailStep("Scanner Reconnect : Error");
        }
    }
    CScannerParvane* pScanner = AfxGetScanner();
    // A command error here leaves through OnBnClickedAlladjust as a shown error.
    pScanner->CmdReserveUnit();
    pScanner->PaperOut();
    BOOL bCleared = TRUE;
    // Only the factory role clears counters here; for other roles bCleared stays TRUE.
    if (AfxGetUserRole() == RoleFactory) {
        CAdjustmentDlg adjustment(this);
        CDialogTemplate dlgTemplate;
        InitTranslatedTemplate(adjustment, dlgTemplate, CAdjustmentDlg::IDD, this);
        adjustment.m_bCheckSensorConnection = 0;
        adjustment.m_bRegistAdjustment = 0;
        adjustment.m_bClearCounters = 1;
        bCleared = adjustment.DoModal() == IDOK;
    }
    RefreshDeviceInfo();
    // The mark says every step succeeded, the counter clearing included.
    if (bCleared)
        ShowItem(IDC_FACTORY_OK_ADJUST, TRUE);
}

// ---- 3: Motor -----------------------------------------------------------------

void CFactoryVSToolDlg::OnBnClickedMorter()
{
    CHandlerLog log("CFactoryVSToolDlg::OnBnClickedMorter");
    CStepScope step(*this);
    UpdateWindow();
    CAdjustmentDlg adjustment(this);
    CDialogTemplate dlgTemplate;
    InitTranslatedTemplate(adjustment, dlgTemplate, CAdjustmentDlg::IDD, this);
    adjustment.m_pfnOperation = MotorCheckOperation;
    adjustment.m_pOperationParam = this;
    // The mark appears only when the adjustment dialog ends with IDOK.
    if (adjustment.DoModal() == IDOK)
        ShowItem(IDC_FACTORY_OK_MOTOR, TRUE);
}

// ---- 4: Measure Speed, 5 : Zentap CheckSum -----------------------------------

void CFactoryVSToolDlg::OnBnClickedMeasureSpeed()
{
    CHandlerLog log("CFactoryVSToolDlg::OnBnClickedMeasureSpeed");
    CWnd* pButton = GetDlgItem(IDC_FACTORY_MEASURE_SPEED);
    if (!pButton || !pButton->IsWindowEnabled())
        return;
    // The measurement is not part of the factory tool: nothing enables it.
}

int CFactoryVSToolDlg::ReadZentapChecksums(void* pDlg)
{
    CFactoryVSToolDlg* pThis = static_cast<CFactoryVSToolDlg*>(pDlg);
    CScannerParvane* pScanner = AfxGetScanner();
    DWORD sums[ZentapSectionCount] = {};
    // Each section's checksum comes from the scanner's area-checksum command over the range
    // ReadZentapSections gives, and is written formatted into its edit.
    ReadZentapSections([pScanner](DWORD dwStart, DWORD dwLength) { return pScanner->CmdGetAreaChecksum(dwStart, dwLength); },
                       sums);
    for (int i = 0; i < ZentapSectionCount; ++i)
        pThis->SetDlgItemText(kZentapEdits[i], FormatZentapChecksum(sums[i]));
    return 0;
}

void CFactoryVSToolDlg::OnBnClickedCheckZentapChecksum()
{
    DebugLog("CFactoryVSToolDlg::OnBnClickedCheckZentapChecksum start\r\n");
    CStepScope step(*this);
    {
        CWaitDialog wait(this);
        wait.SetMessage("Getting CheckSum ...", TRUE);
        // A non-zero answer from Run ends the check with a CUserException, without comparing
        // anything.
        if (wait.Run(ReadZentapChecksums, this) != 0) {
            DebugLog("CFactoryVSToolDlg::OnBnClickedCheckZentapChecksum end\r\n");
            AfxThrowUserException();
        }
    }
    const BOOL bMac = IsDlgButtonChecked(IDC_FACTORY_MAC) == BST_CHECKED;
    CString shown[ZentapSectionCount], expected[ZentapSectionCount];
    for (int i = 0; i < ZentapSectionCount; ++i) {
        expected[i] = ReadToolIniString(GetZentapIniSection(bMac), GetZentapIniKey(i + 1), "????");
        GetDlgItemText(kZentapEdits[i], shown[i]);
    }
    const int nMismatch = FindZentapMismatch(shown, expected);
    // A non-zero result names the mismatch in the message and hides the OK mark.
    if (nMismatch) {
        AfxMessageBox(MakeZentapMismatchText(nMismatch));
        ShowItem(IDC_FACTORY_OK_CHECKSUM, FALSE);
    } else {
        ShowItem(IDC_FACTORY_OK_CHECKSUM, TRUE);
    }
    DebugLog("CFactoryVSToolDlg::OnBnClickedCheckZentapChecksum end\r\n");
}

// ---- 6: Go toApplication, 7: Select App -------------------------------------

void CFactoryVSToolDlg::OnBnClickedGotoapp()
{
    CHandlerLog log("CFactoryVSToolDlg::OnBnClickedGotoapp");
    GoToApplication();
}

BOOL CFactoryVSToolDlg::GoToApplication()
{
    CWnd* pButton = GetDlgItem(IDC_FACTORY_GOTO_APP);
    // Both the button and an automatic start pass this check, so an automatic start also needs the
    // button that OnStatusTick enabled.
    if (!pButton || !pButton->IsWindowEnabled())
        return FALSE;
    CStepScope step(*this);
    UpdateWindow();
    // Refused before the scanner is released or anything cleared; the bit
    // that asked for it must read clear before it asks again.
    CString refusal;
    const CString file = MakeApplicationFile(m_SelectedApp.value, m_strExt);
    if (m_SelectedApp.value.IsEmpty())
        refusal = "No application is selected.";
    else if (::GetFileAttributesA(file) == INVALID_FILE_ATTRIBUTES)
        refusal = "The application " + file + " does not exist.";
    if (!refusal.IsEmpty()) {
        m_bAutoStartRefused = TRUE;
        AfxMessageBox(refusal, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }

    // Counters are cleared while the connection still counts as polled. After it is set to
    // ConnectionPresent, the step scope here does not restart polling, and the later CloseDialog
    // skips the clearing.
    ClearCountersOnLeaving();
    CScannerParvane* pScanner = AfxGetScanner();
    pScanner->UnloadDevice();
    m_nConnection = ConnectionPresent;
    // The released scanner settles before the application opens it; the
    // window goes on answering meanwhile, and no step runs.
    m_strPendingApp = file;
    // The step ends before the launch. RunCommand refuses every command until
    // StartPendingApplication has emptied m_strPendingApp.
    SetTimer(TimerStartApplication, StartApplicationDelay);
    return TRUE;
}

void CFactoryVSToolDlg::StartPendingApplication()
{
    // The timer is killed first, so the launch runs once per GoToApplication.
    KillTimer(TimerStartApplication);
    const CString file = m_strPendingApp;
    // Emptied before the run, so an empty path, as left by OnDestroy, starts nothing.
    m_strPendingApp.Empty();
    if (file.IsEmpty())
        return;
    CStepScope step(*this);
    DWORD dwError = 0;
    // On failure the system error is shown and the scanner reselected. If that works the
    // connection is ConnectionPolling again, and the step scope restarts polling as it ends.
    if (!RunApplicationAndWait(file, &dwError)) {
        m_bAutoStartRefused = TRUE;
        AfxMessageBox(SystemErrorText(dwError), MB_OK | MB_ICONERROR);
        TakeScannerBack();
        return;
    }
    // The chosen application is saved to the profile only after a successful run.
    WriteProfileString(m_SelectedApp);
    WatchForReturn();
    CloseDialog();
}

void CFactoryVSToolDlg::WatchForReturn()
{
    m_bRemoved = TRUE;
    // The presence timer is set only once, however often this is called.
    if (!m_bPresenceTimer) {
        SetTimer(TimerPresence, PresencePeriod);
        m_bPresenceTimer = TRUE;
    }
}

BOOL CFactoryVSToolDlg::TakeScannerBack()
{
    // Waits for another program's lock as long as the default lock timeout in SelectScanner.
    const BOOL bBack = SelectScanner();
    m_nConnection = bBack ? ConnectionPolling : ConnectionNone;
    return bBack;
}

void CFactoryVSToolDlg::OnBnClickedSelectApp()
{
    CHandlerLog log("CFactoryVSToolDlg::OnBnClickedSelectApp");
    CStepScope step(*this);
    UpdateWindow();
    CString filter;
    // With m_strExt "exe" the filter becomes "exe File(*.exe)|*.exe|All Files(*.*)|*.*||".
    filter.Format("%s File(*.%s)|*.%s|All Files(*.*)|*.*||", (LPCSTR)m_strExt, (LPCSTR)m_strExt, (LPCSTR)m_strExt);
    CFileDialog chooser(TRUE, m_strExt, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, this);
    if (chooser.DoModal() != IDOK)
        return;
    // The path is kept without its extension, and GoToApplication adds m_strExt back. If the Go to
    // Application button is disabled, this start is dropped without a message.
    m_SelectedApp.value = StripApplicationExtension(chooser.GetPathName());
    GoToApplication();
}

// ---- 9: Close ----------------------------------------------------------------

void CFactoryVSToolDlg::OnBnClickedCancel()
{
    DebugLog("CFactoryVSToolDlg::OnBnClickedCancel\r\n");
    CStepScope step(*this);
    CloseDialog();
}

void CFactoryVSToolDlg::CloseDialog()
{
    // Counters are cleared before the presence check can change the connection state. m_bEnding is
    // set before EndDialog so the step scope of Close does not restart polling.
    ClearCountersOnLeaving();
    PresenceCheckNow();
    m_bEnding = TRUE;
    EndDialog(IDCANCEL);
}

void CFactoryVSToolDlg::ClearCountersOnLeaving()
{
    // Only a scanner still being polled gets its counters cleared and the checkbox state saved.
    if (m_nConnection != ConnectionPolling)
        return;
    const BOOL bClear = IsDlgButtonChecked(IDC_FACTORY_COUNTER_CLEAR) == BST_CHECKED;
    if (bClear) {
        try {
            AfxGetScanner()->ClearCounters();
        } catch (CCmdError* e) {
            ShowCmdErrorBox(e);
        }
    }
    m_CounterClear.value = bClear ? 1 : 0;
    WriteProfileLong(m_CounterClear);
}

void CFactoryVSToolDlg::PresenceCheck()
{
    // One probe at a time; the next tick asks again.
    if (m_PresenceProbe.IsUnderWay())
        return;
    const BOOL bRemoved = m_bRemoved;
    // m_bRemoved is copied now because the probe runs the check on another thread.
    // TimerPresenceDone then looks for the answer.
    if (m_PresenceProbe.Start([bRemoved] { return CheckPresence(bRemoved); }))
        SetTimer(TimerPresenceDone, PresenceDonePeriod);
}

void CFactoryVSToolDlg::PresenceCheckNow()
{
    // Any probe under way is finished first, and the check then runs on this thread.
    m_PresenceProbe.Finish();
    KillTimer(TimerPresenceDone);
    OnPresenceAnswered(CheckPresence(m_bRemoved));
}

void CFactoryVSToolDlg::OnPresenceAnswered(int nConnection)
{
    // Any answer other than present or polling means ConnectionNone.
    if (nConnection != ConnectionPresent && nConnection != ConnectionPolling) {
        m_nConnection = ConnectionNone;
        return;
    }
    // With ConnectionPresent, m_bRemoved stays as it is and the presence timer keeps running. A
    // scanner that was let go is therefore probed again until a second selection succeeds.
    if (nConnection == ConnectionPresent || !m_bRemoved) {
        m_nConnection = ConnectionPresent;
        return;
    }
    // The scanner that was let go is back: the watch ends and it is polled again.
    KillTimer(TimerPresence);
    m_bPresenceTimer = FALSE;
    m_nConnection = ConnectionPolling;
    m_bRemoved = FALSE;
    // Inside a step the polling starts again when the step ends.
    if (m_nStepDepth == 0 && !m_bEnding)
        StartPolling();
}
