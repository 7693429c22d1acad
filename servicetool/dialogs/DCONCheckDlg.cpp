/*
 * Shows the DCON test panel. A worker thread polls the sensor status every MonitorPeriodMs and
 * stores it in m_nSensorStatus by interlocked exchange, setting m_bConnectionLost when a read
 * cannot be made. A UI timer then redraws the indicator bitmaps from that word, and the connection
 * picture once the flag is set. The combo boxes change m_FeedMotor, stopping and restarting it if
 * it was running. The LED buttons toggle flags and apply them. The sensor value groups are shown
 * from one control-page read, and only the first four are writable, for administrators. OnDestroy
 * stops the timer and thread before turning the motors off.
 */
#include "DCONCheckDlg.h"
#include "ADConDlg.h"
#include "CDialogTemplate.h"
#include "CmdError.h"
#include "CommonCtrls.h"
#include "DevicePages.h"
#include "FeedSensorAdjustmentDlg.h"
#include "Localization.h"
#include "ScannerParvane.h"
#include "TranslateDialog.h"
#include "UserRole.h"

namespace {

// A bit of the sensor status word and the bitmaps shown for it set and clear.
struct Indicator {
    DWORD dwBit;
    int nControlId;
    int nSetBitmap;
    int nClearBitmap;
};
// LoadBitmaps loads both bitmaps of every entry, in this order.
const Indicator kIndicators[] = {
    {0x80000000u, IDC_DCON_START_SWITCH, IDB_DCON_START_ON, IDB_DCON_START_OFF},
    {0x08000000u, IDC_DCON_COVER, IDB_DCON_COVER_ON, IDB_DCON_COVER_OFF},
    {0x04000000u, IDC_DCON_DOOR, IDB_DCON_DOOR_ON, IDB_DCON_DOOR_OFF},
    {0x02000000u, IDC_DCON_REGIST, IDB_DCON_REGIST_ON, IDB_DCON_REGIST_OFF},
    {0x01000000u, IDC_DCON_FEED, IDB_DCON_FEED_ON, IDB_DCON_FEED_OFF},
    {0x00800000u, IDC_DCON_POWER, IDB_DCON_POWER_ON, IDB_DCON_POWER_OFF},
    {0x00200000u, IDC_DCON_CARD_REGI, IDB_DCON_CARD_REGI_ON, IDB_DCON_CARD_REGI_OFF},
    {0x00000080u, IDC_DCON_CARD, IDB_DCON_CARD_ON, IDB_DCON_CARD_OFF},
};
// The three pictures of the connection control, loaded after the indicator bitmaps.
const int kConnectionBitmaps[] = {IDB_DCON_AUTO_START_ON, IDB_DCON_AUTO_START_OFF, IDB_DCON_NON_CONNECT};

// kSpeeds and kSpeedItems are parallel: combo index i runs at kSpeeds[i], so index 3 runs at 400.
const int kSpeeds[] = {100, 200, 300, 400, 600};
const char* const kSpeedItems[] = {"100", "200", "300", "400", "600"};
const char* const kColorItems[] = {"Gray", "Color"};
const char* const kDirectionItems[] = {"Forward", "Reverse"};

// A sensor control value: its edit, spin, Set button, place in the control
// page and the command that writes it (null: no command, a hidden group).
struct ValueGroup {
    int nEditId;
    int nSpinId;
    int nLabelId;
    int nSetId;
    size_t nPageOffset;
    void (CScanner::*pfnSet)(int);
};
const ValueGroup kValueGroups[] = {
    {IDC_DCON_CAV_EDIT, IDC_DCON_CAV_SPIN, IDC_DCON_CAV_LABEL, IDC_DCON_CAV_SET, ControlPage::CardApproachVoltage,
     &CScanner::SetCardApproachSensorVoltage},
    {IDC_DCON_RSSL_EDIT, IDC_DCON_RSSL_SPIN, IDC_DCON_RSSL_LABEL, IDC_DCON_RSSL_SET, ControlPage::RegistSlice,
     &CScanner::SetRegistSensorSliceLevel},
    {IDC_DCON_RST_EDIT, IDC_DCON_RST_SPIN, IDC_DCON_RST_LABEL, IDC_DCON_RST_SET, ControlPage::RegistTarget, &CScanner::SetRegistSensorTarget},
    {IDC_DCON_CAT_EDIT, IDC_DCON_CAT_SPIN, IDC_DCON_CAT_LABEL, IDC_DCON_CAT_SET, ControlPage::CardApproachTarget,
     &CScanner::SetCardApproachSensorTarget},
    {IDC_DCON_HIDDEN1_EDIT, IDC_DCON_HIDDEN1_SPIN, 0, IDC_DCON_HIDDEN1_SET, ControlPage::CardRegistSlice, nullptr},
    {IDC_DCON_HIDDEN2_EDIT, IDC_DCON_HIDDEN2_SPIN, 0, IDC_DCON_HIDDEN2_SET, ControlPage::CurrentLimit, nullptr},
};
// Only the first groups, those with a command, are shown to administrators and searched by
// OnSetValue.
const int kAdminValueGroups = 4;

bool IsBootMode()
{
    CScannerParvane* pScanner = AfxGetScanner();
    // No scanner counts as boot mode, so callers skip device commands.
    return !pScanner || pScanner->m_bBootMode;
}

void ShowAndEnable(CWnd* pDlg, int nID)
{
    if (CWnd* pWnd = pDlg->GetDlgItem(nID)) {
        pWnd->ShowWindow(SW_SHOW);
        pWnd->EnableWindow(TRUE);
    }
}

} // namespace

// Big-endian, with missing bytes taken as zero. The bytes 80 00 00 01 give 0x80000001, two bytes
// 08 01 give 0x08010000, and null data gives 0.
DWORD SensorStatusWord(const BYTE* pData, INT_PTR nSize)
{
    DWORD dw = 0;
    for (INT_PTR i = 0; i < 4; ++i)
        dw = (dw << 8) | (pData && i < nSize ? pData[i] : 0);
    return dw;
}

int FeedMotorSpeedForIndex(int nIndex)
{
    // Out of range, including a CB_ERR of -1, gives -1.
    return nIndex >= 0 && nIndex < (int)(sizeof kSpeeds / sizeof kSpeeds[0]) ? kSpeeds[nIndex] : -1;
}

CDCONCheckDlg::CDCONCheckDlg(CWnd* pParentWnd) : CDialog(IDD, pParentWnd) {}

CDCONCheckDlg::~CDCONCheckDlg()
{
    // A window that never opened, or closed without its destruction
    // handler, still leaves no thread behind.
    StopMonitor();
}

BOOL CDCONCheckDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    TranslateDialog(this);
    // The timer only redraws from the stored status, so it can start before the monitor thread.
    SetTimer(TimerId, TimerPeriodMs);

    const BOOL bAdmin = AfxGetUserRole() == RoleAdmin;
    if (bAdmin) {
        ShowAndEnable(this, IDC_DCON_ADCON);
        ShowAndEnable(this, IDC_DCON_FEED_SENSOR);
    }

    // The front and back flags start cleared along with their check boxes, so the first click on
    // either turns it on.
    m_Led.m_bFront = 0;
    m_Led.m_bBack = 0;
    CheckDlgButton(IDC_DCON_FRONT, BST_UNCHECKED);
    CheckDlgButton(IDC_DCON_BACK, BST_UNCHECKED);
    m_Led.Apply();

    FillMotorLists(IDC_DCON_SPEED, IDC_DCON_COLOR, IDC_DCON_DIRECTION);
    // Both rows of combos get the same items, but OnCommand handles only the first row's ids.
    FillMotorLists(IDC_DCON_PICK_SPEED, IDC_DCON_PICK_COLOR, IDC_DCON_PICK_DIRECTION);
    // These match each combo's first item: 100, "Gray" (flag B clear) and "Forward" (flag A
    // clear).
    m_FeedMotor.m_nSpeed = kSpeeds[0];
    m_FeedMotor.ClearFlagB();
    m_FeedMotor.ClearFlagA();

    InitValueGroups(bAdmin);

    for (int nID : {IDC_DCON_CARD, IDC_DCON_CARD_REGI, IDC_DCON_CONNECTION})
        if (CWnd* pWnd = GetDlgItem(nID))
            pWnd->ShowWindow(SW_SHOW);
    // Must run before ShowConnection and ShowIndicators, which only find bitmaps already loaded.
    LoadBitmaps();
    CScannerParvane* pScanner = AfxGetScanner();
    // No scanner gives -1 and the not-connected picture. UseSti shows auto-start off and
    // UseRemovable shows auto-start on.
    const int nUseIF = pScanner ? pScanner->m_nUseIF : -1;
    ShowConnection(nUseIF == CScanner::UseSti         ? IDB_DCON_AUTO_START_OFF
                   : nUseIF == CScanner::UseRemovable ? IDB_DCON_AUTO_START_ON
                                                      : IDB_DCON_NON_CONNECT);
    ShowIndicators();

    // The thread starts last, once every control is set.
    StartMonitor();
    return TRUE;
}

void CDCONCheckDlg::FillMotorLists(int nSpeedId, int nColorId, int nDirectionId)
{
    const struct {
        int nID;
        const char* const* items;
        int nCount;
    } lists[] = {
        {nSpeedId, kSpeedItems, 5},
        {nColorId, kColorItems, 2},
        {nDirectionId, kDirectionItems, 2},
    };
    for (const auto& l : lists) {
        SendDlgItemMessage(l.nID, CB_RESETCONTENT);
        for (int i = 0; i < l.nCount; ++i)
            SendDlgItemMessage(l.nID, CB_ADDSTRING, 0, (LPARAM)l.items[i]);
        // Each list starts at its first item.
        SendDlgItemMessage(l.nID, CB_SETCURSEL, 0);
    }
}

void CDCONCheckDlg::InitValueGroups(BOOL bAdmin)
{
    // Other roles keep the groups as the template has them.
    if (bAdmin) {
        for (int i = 0; i < kAdminValueGroups; ++i) {
            const ValueGroup& g = kValueGroups[i];
            for (int nID : {g.nEditId, g.nSpinId, g.nLabelId, g.nSetId})
                ShowAndEnable(this, nID);
        }
    }
    // One read serves every group; in boot mode, or when it fails, the
    // groups show 0.
    CByteArray page;
    page.SetSize(ControlPage::Size);
    memset(page.GetData(), 0, ControlPage::Size);
    // In boot mode or with no scanner the page stays zeroed, so every group shows 0.
    if (!IsBootMode())
        AfxGetScanner()->CmdReadControlPage(page);
    for (const ValueGroup& g : kValueGroups) {
        CSpinButtonCtrl spin;
        if (!spin.Attach(::GetDlgItem(m_hWnd, g.nSpinId)))
            continue;
        // The range is 0 to 255 because only one byte of each word is shown.
        spin.SetRange32(0, 255);
        int nValue = 0;
        // A page too short for offset + 2 leaves 0. For offset 10 the page needs 12 bytes, and
        // byte 11 is read.
        if (page.GetSize() >= (INT_PTR)g.nPageOffset + 2)
            nValue = page[(INT_PTR)g.nPageOffset + 1];  // low byte of the big-endian word
        spin.SetPos32(nValue);
        spin.Detach();
        // The buddy shows the position even where the spin does not set it.
        SetDlgItemInt(g.nEditId, (UINT)nValue, TRUE);
    }
}

void CDCONCheckDlg::LoadBitmaps()
{
    // Each load frees the slot's earlier bitmap first. A failed load keeps the slot free for the
    // next id, and loads stop once MaxBitmaps slots are filled.
    m_nBitmaps = 0;
    HINSTANCE hInst = GetModuleHandleA(nullptr);
    auto load = [&](int nID) {
        if (m_nBitmaps >= MaxBitmaps)
            return;
        LoadedBitmap& slot = m_Bitmaps[m_nBitmaps];
        slot.bitmap.DeleteObject();
        if (slot.bitmap.Attach(LoadImageA(hInst, MAKEINTRESOURCEA(nID), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR))) {
            slot.nId = nID;
            ++m_nBitmaps;
        }
    };
    for (const Indicator& ind : kIndicators) {
        load(ind.nSetBitmap);
        load(ind.nClearBitmap);
    }
    for (int nID : kConnectionBitmaps)
        load(nID);
}

HBITMAP CDCONCheckDlg::GetPanelBitmap(int nBitmapId) const
{
    for (int i = 0; i < m_nBitmaps; ++i)
        if (m_Bitmaps[i].nId == nBitmapId)
            return m_Bitmaps[i].bitmap;
    // An id that was never loaded gives null, and callers then leave the picture unchanged.
    return nullptr;
}

void CDCONCheckDlg::ShowConnection(int nBitmapId)
{
    HBITMAP h = GetPanelBitmap(nBitmapId);
    // The image is set only when it changes, not on every timer tick.
    if (h && (HBITMAP)SendDlgItemMessage(IDC_DCON_CONNECTION, STM_GETIMAGE, IMAGE_BITMAP) != h)
        SendDlgItemMessage(IDC_DCON_CONNECTION, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)h);
}

void CDCONCheckDlg::ShowIndicators()
{
    // A single read of the word the thread last stored.
    const DWORD dwStatus = (DWORD)m_nSensorStatus;
    for (const Indicator& ind : kIndicators) {
        // Example: status 0x80000000 shows the start switch on and every other indicator off.
        HBITMAP h = GetPanelBitmap((dwStatus & ind.dwBit) ? ind.nSetBitmap : ind.nClearBitmap);
        if (h && (HBITMAP)SendDlgItemMessage(ind.nControlId, STM_GETIMAGE, IMAGE_BITMAP) != h)
            SendDlgItemMessage(ind.nControlId, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)h);
    }
}

void CDCONCheckDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TimerId) {
        // Timers other than TimerId go to the base class.
        CDialog::OnTimer(nIDEvent);
        return;
    }
    // Once lost, the connection picture stays until the panel is opened again.
    if (m_bConnectionLost)
        ShowConnection(IDB_DCON_NON_CONNECT);
    ShowIndicators();
}

// ---- monitor thread ---------------------------------------------------------

void CDCONCheckDlg::StartMonitor()
{
    // Without a thread the panel stays open, unmonitored.
    m_Monitor.Start(MonitorProc, this);
}

void CDCONCheckDlg::StopMonitor()
{
    m_Monitor.Stop();
}

UINT CDCONCheckDlg::MonitorProc(LPVOID pParam)
{
    CDCONCheckDlg* pDlg = static_cast<CDCONCheckDlg*>(pParam);
    // Polls each time the wait times out, so the first poll comes one period after start. Any
    // other wait result ends the thread.
    while (pDlg->m_Monitor.Wait(MonitorPeriodMs) == CWorker::TimedOut)
        InterlockedExchange(&pDlg->m_nSensorStatus, (LONG)pDlg->ReadSensorStatus());
    return 0;
}

DWORD CDCONCheckDlg::ReadSensorStatus()
{
    CScannerParvane* pScanner = AfxGetScanner();
    // With no scanner the status reads 0, so every indicator shows clear, and the connection is
    // marked lost.
    if (!pScanner) {
        InterlockedExchange(&m_bConnectionLost, 1);
        return 0;
    }
    try {
        CByteArray data;
        pScanner->CmdReadSensorStatus(data);
        return SensorStatusWord(data.GetData(), data.GetSize());
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
        InterlockedExchange(&m_bConnectionLost, 1);
        return 0;
    }
}

// ---- commands -----------------------------------------------------------------

BOOL CDCONCheckDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int nID = LOWORD(wParam);
    const int nCode = HIWORD(wParam);
    // Combo selections are handled before any button clicks.
    if (nCode == CBN_SELENDOK) {
        switch (nID) {
        case IDC_DCON_SPEED:
            OnSpeedChosen();
            return TRUE;
        case IDC_DCON_COLOR:
            OnColorChosen();
            return TRUE;
        case IDC_DCON_DIRECTION:
            OnDirectionChosen();
            return TRUE;
        default:
            break;
        }
    }
    if (nCode != BN_CLICKED)
        return CDialog::OnCommand(wParam, lParam);
    switch (nID) {
    case IDC_DCON_CLOSE:
        EndDialog(IDCANCEL);
        return TRUE;
    case IDC_DCON_START:
        OnStart();
        return TRUE;
    case IDC_DCON_RED:
    case IDC_DCON_GREEN:
    case IDC_DCON_BLUE:
    case IDC_DCON_FRONT:
    case IDC_DCON_BACK:
        OnLedButton(nID);
        return TRUE;
    case IDC_DCON_ADCON:
    case IDC_DCON_FEED_SENSOR: {
        // Administrator only, whatever sent the command.
        if (AfxGetUserRole() != RoleAdmin)
            return TRUE;
        // The dialog opens only if its translated template could be set up.
        CDialogTemplate dlgTemplate;
        if (nID == IDC_DCON_ADCON) {
            CADConDlg dlg;
            if (InitTranslatedTemplate(dlg, dlgTemplate, CADConDlg::IDD))
                dlg.DoModal();
        } else {
            CFeedSensorAdjustmentDlg dlg;
            if (InitTranslatedTemplate(dlg, dlgTemplate, CFeedSensorAdjustmentDlg::IDD))
                dlg.DoModal();
        }
        return TRUE;
    }
    default:
        break;
    }
    // The remaining ids are matched against every group's Set button, and OnSetValue then acts
    // only on the first groups.
    for (const ValueGroup& g : kValueGroups) {
        if (g.nSetId == nID) {
            OnSetValue(nID);
            return TRUE;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CDCONCheckDlg::OnStart()
{
    // The button text names what the next click will do.
    if (m_FeedMotor.m_bRunning) {
        SetDlgItemText(IDC_DCON_START, TranslateString("&Start"));
        m_FeedMotor.Off();
    } else {
        SetDlgItemText(IDC_DCON_START, TranslateString("&Stop"));
        m_FeedMotor.On();
    }
}

// A running motor is stopped before the change and started again after it, so the new setting
// applies. A stopped motor just takes the setting.
template <class F>
void CDCONCheckDlg::ChangeFeedMotor(F fn)
{
    const int bRan = m_FeedMotor.m_bRunning;
    if (bRan)
        m_FeedMotor.Off();
    fn();
    if (bRan)
        m_FeedMotor.On();
}

void CDCONCheckDlg::OnSpeedChosen()
{
    ChangeFeedMotor([this] {
        int nIndex = (int)SendDlgItemMessage(IDC_DCON_SPEED, CB_GETCURSEL);
        int nSpeed = FeedMotorSpeedForIndex(nIndex);
        // No selection, or an index past the table, falls back to the first speed and selects it.
        if (nSpeed < 0) {
            nIndex = 0;
            nSpeed = kSpeeds[0];
        }
        m_FeedMotor.m_nSpeed = nSpeed;
        SendDlgItemMessage(IDC_DCON_SPEED, CB_SETCURSEL, (WPARAM)nIndex);
    });
}

void CDCONCheckDlg::OnColorChosen()
{
    ChangeFeedMotor([this] {
        if (SendDlgItemMessage(IDC_DCON_COLOR, CB_GETCURSEL) == 1)
            m_FeedMotor.SetFlagB();
        else
            m_FeedMotor.ClearFlagB();
    });
}

void CDCONCheckDlg::OnDirectionChosen()
{
    ChangeFeedMotor([this] {
        if (SendDlgItemMessage(IDC_DCON_DIRECTION, CB_GETCURSEL) == 1)
            m_FeedMotor.SetFlagA();
        else
            m_FeedMotor.ClearFlagA();
    });
}

void CDCONCheckDlg::OnLedButton(int nID)
{
    // Any id other than the first four toggles the back flag. OnCommand sends only these five ids.
    int* pFlag = nID == IDC_DCON_RED     ? &m_Led.m_bRed
                 : nID == IDC_DCON_GREEN ? &m_Led.m_bGreen
                 : nID == IDC_DCON_BLUE  ? &m_Led.m_bBlue
                 : nID == IDC_DCON_FRONT ? &m_Led.m_bFront
                                         : &m_Led.m_bBack;
    *pFlag = *pFlag ? 0 : 1;
    CheckDlgButton(nID, *pFlag ? BST_CHECKED : BST_UNCHECKED);
    m_Led.Apply();
}

void CDCONCheckDlg::OnSetValue(int nSetId)
{
    // In boot mode no value is written.
    if (IsBootMode())
        return;
    for (int i = 0; i < kAdminValueGroups; ++i) {
        const ValueGroup& g = kValueGroups[i];
        if (g.nSetId != nSetId)
            continue;
        // Hidden for other roles: a command sent anyway does nothing.
        CWnd* pButton = GetDlgItem(nSetId);
        if (!pButton || !pButton->IsWindowEnabled())
            return;
        // The text is read signed. Text that is not a number reads as 0 and is sent as 0.
        const int nValue = (int)GetDlgItemInt(g.nEditId, nullptr, TRUE);
        (AfxGetScanner()->*g.pfnSet)(nValue);
        return;
    }
}

void CDCONCheckDlg::OnDestroy()
{
    // The timer and thread are stopped before the motor commands, so no poll runs during shutdown.
    KillTimer(TimerId);
    StopMonitor();
    if (CScannerParvane* pScanner = AfxGetScanner())
        pScanner->CmdClearKeyBuffer();
    // All three motors are turned off, whatever their state.
    m_FeedMotor.Off();
    m_PickMotor.Off();
    m_FlatBedMotor.Off();
    CDialog::OnDestroy();
}
