/*
 * The service tool's main dialog. One table, kMainControls, ties each control ID to the roles that
 * may see it and to the member that runs its command. ApplyRole shows, hides and disables the
 * controls by the user's role. OnCommand looks the ID up in the same table, checks the role again
 * and dispatches. After a device-node change, OnCommand holds commands until the settle timer
 * replays them. UpdateStatus refreshes the total count, the product and serial line and the sensor
 * selector from the scanner, and skips the device reads while it runs its boot program.
 */
#include "ParvaneToolDlg.h"
#include "ADConDlg.h"
#include "AboutDlg.h"
#include "AfxCore.h"
#include "AfxMessageBox.h"
#include "BrenikSettingDlg.h"
#include "CDC.h"
#include "CheckDeviceDlg.h"
#include "CmdError.h"
#include "CountersDlg.h"
#include "DCONCheckDlg.h"
#include "DebugLog.h"
#include "FirmLoadDialog.h"
#include "HardwareDlg.h"
#include "ImageSensorSelector.h"
#include "ScannerCfgDlg.h"
#include "ManualRegistAdjustDialog.h"
#include "MoniSnsDlg.h"
#include "ScallingControlDlg.h"
#include "TestDlg.h"
#include "Localization.h"
#include "ScannerParvane.h"
#include "TranslateDialog.h"
#include "UserRole.h"
#include "WinApp.h"
#include <cstring>
#include <dbt.h>

namespace {

// Role bits that are ORed together in each table row; RoleBit maps a user role to one of them.
enum : unsigned {
    ForService = 1u << 0,
    ForAdmin = 1u << 1,
    ForFirmLoader = 1u << 2,
    ForMainRoles = ForService | ForAdmin | ForFirmLoader,
};

// Commands that are not buttons of the table but belong to a role.
struct HiddenCommand {
    int nID;
    unsigned roles;
};
// IsMainCommandAllowed checks this list before the table, so these roles decide for a listed ID.
// That is how IDC_MAIN_INITIALIZE is allowed for the administrator even though its table row shows
// it to nobody.
const HiddenCommand kHiddenCommands[] = {
    {IDC_MAIN_INITIALIZE, ForAdmin},
};

unsigned RoleBit(int nRole)
{
    // Any role not named here gets 0, which matches no row, so that role is shown nothing and
    // allowed nothing.
    switch (nRole) {
    case RoleService:
        return ForService;
    case RoleAdmin:
        return ForAdmin;
    case RoleFirmLoader:
        return ForFirmLoader;
    default:
        return 0;
    }
}

void RefuseCommand(int nID, int nRole)
{
    // Refusal is only logged; the user sees nothing.
    DebugLog("CParvaneToolDlg : command %d refused for role %d\r\n", nID, nRole);
}

void ShowCmdError(CCmdErrorPtr error)
{
    AfxMessageBox(error->GetErrorMessage(), MB_OK);
}

} // namespace

// ApplyRole walks the controls in this order. A row with a null member is a label, text or frame,
// and OnCommand passes its messages on to CDialog.
const CParvaneToolDlg::MainControl CParvaneToolDlg::kMainControls[] = {
    {IDC_MAIN_STATUS, ForMainRoles, nullptr},
    {IDC_MAIN_TOTAL_LABEL, ForMainRoles, nullptr},
    {IDC_MAIN_TOTAL_COUNT, ForMainRoles, nullptr},
    {IDC_MAIN_FRAME, ForMainRoles, nullptr},
    {IDC_MAIN_SENSOR_SELECTOR, ForMainRoles, &CParvaneToolDlg::OnSelchangeImageSensor},
    {IDC_MAIN_ALL_ADJUSTMENT, ForService | ForAdmin, &CParvaneToolDlg::OnAllAdjustment},
    {IDC_MAIN_REGIST_ADJUSTMENT, ForService | ForAdmin, &CParvaneToolDlg::OnRegistAdjustment},
    {IDC_MAIN_LIGHT_ADJUSTMENT, ForService | ForAdmin, &CParvaneToolDlg::OnLightAdjustment},
    {IDC_MAIN_REGIST_SENSOR, ForService | ForAdmin, &CParvaneToolDlg::OnRegistSensorAdjustment},
    {IDC_MAIN_DOCUMENT_SENSOR, ForAdmin, &CParvaneToolDlg::OnDocumentSensorAdjustment},
    {IDC_MAIN_LIGHT_BY_PLATE, ForAdmin, &CParvaneToolDlg::OnLightAdjustmentByPlate},
    {IDC_MAIN_MANUAL_REGIST, ForAdmin, &CParvaneToolDlg::OnManualRegist},
    {IDC_MAIN_DCON_CHECK, ForService | ForAdmin, &CParvaneToolDlg::OnDconCheck},
    {IDC_MAIN_CHECK_DEVICE, ForService | ForAdmin, &CParvaneToolDlg::OnCheckDevice},
    {IDC_MAIN_COUNTER, ForService | ForAdmin, &CParvaneToolDlg::OnCounter},
    {IDC_MAIN_BOARD_CHECK, ForAdmin, &CParvaneToolDlg::OnBoardCheck},
    {IDC_MAIN_SCALE_CONTROL, ForAdmin, &CParvaneToolDlg::OnRunTranslated<CScallingControlDlg>},
    {IDC_MAIN_CMOS_MONITOR, ForAdmin, &CParvaneToolDlg::OnRunTranslated<CMoniSnsDlg>},
    {IDC_MAIN_ADCON, ForAdmin, &CParvaneToolDlg::OnADCon},
    {IDC_MAIN_FIRM_LOAD, ForMainRoles, &CParvaneToolDlg::OnFirmLoad},
    {IDC_MAIN_TEST, ForAdmin, &CParvaneToolDlg::OnRunTranslated<CTestDlg>},
    {IDC_MAIN_TEST_SCAN, ForAdmin, &CParvaneToolDlg::OnTestScan},
    {IDC_MAIN_HARDWARE, ForAdmin, &CParvaneToolDlg::OnRunTranslated<CHardwareDlg>},
    {IDC_MAIN_SCANNER_CFG, ForAdmin, &CParvaneToolDlg::OnRunTranslated<CScannerCfgDlg>},
    // Kept off the screen for every role; the administrator may still send
    // the command.
    {IDC_MAIN_INITIALIZE, 0, &CParvaneToolDlg::OnInitialize},
    {IDC_MAIN_ABOUT, ForMainRoles, &CParvaneToolDlg::OnAbout},
    {IDC_MAIN_CLOSE, ForMainRoles, &CParvaneToolDlg::OnCloseButton},
};

const CParvaneToolDlg::MainControl* CParvaneToolDlg::FindMainControl(int nID)
{
    // Linear search that returns the first row with the ID; a later row with a duplicate ID is
    // never used.
    for (const MainControl& c : kMainControls)
        if (c.nID == nID)
            return &c;
    return nullptr;
}

// ---- What each role may do ------------------------------------------------

BOOL IsMainControlShown(int nID, int nRole)
{
    const CParvaneToolDlg::MainControl* c = CParvaneToolDlg::FindMainControl(nID);
    // An ID that is not in the table, and a role with no bit, both give FALSE.
    return c && (c->roles & RoleBit(nRole)) != 0;
}

BOOL IsMainCommandAllowed(int nID, int nRole)
{
    const unsigned bit = RoleBit(nRole);
    // A role with no bit is refused before the hidden list is looked at.
    if (!bit)
        return FALSE;
    for (const HiddenCommand& h : kHiddenCommands)
        if (h.nID == nID)
            return (h.roles & bit) != 0;
    return IsMainControlShown(nID, nRole);
}

const int* GetMainControlIds(int* pnCount)
{
    const auto& controls = CParvaneToolDlg::kMainControls;
    // Filled once, from the table, by the static lambda on the first call. The count is the
    // table's row count, including controls that no role sees.
    static int ids[sizeof controls / sizeof controls[0]];
    static const bool filled = [&] {
        for (size_t i = 0; i < sizeof controls / sizeof controls[0]; ++i)
            ids[i] = controls[i].nID;
        return true;
    }();
    (void)filled;
    if (pnCount)
        *pnCount = (int)(sizeof ids / sizeof ids[0]);
    return ids;
}

// ---- Texts and values from the device -------------------------------------

CString MakeSerialLine(const char* pszSerial)
{
    CString line;
    // A null or empty serial gives an empty line, so the status shows the product alone.
    if (pszSerial && *pszSerial) {
        line = "Serial No : ";
        line += pszSerial;
    }
    return line;
}

CString MakeStatusLine(const char* pszProduct, const char* pszSerialLine)
{
    // A null product becomes empty. Eight spaces separate the serial line, so "X" plus "Serial No
    // : 12" gives "X        Serial No : 12".
    CString line(pszProduct ? pszProduct : "");
    if (pszSerialLine && *pszSerialLine) {
        line += "        ";
        line += pszSerialLine;
    }
    return line;
}


// ---- The dialog -----------------------------------------------------------

CParvaneToolDlg::CParvaneToolDlg(CWnd* pParentWnd) : CDialog(IDD, pParentWnd)
{
    // The selector is a combo box with images, a class the dialog manager
    // finds only once it is registered.
    INITCOMMONCONTROLSEX icc{};
    icc.dwSize = sizeof icc;
    icc.dwICC = ICC_USEREX_CLASSES;
    InitCommonControlsEx(&icc);
}

INT_PTR CParvaneToolDlg::DoModal()
{
    // A template the caller has already set, as RunMainDlg does, is kept. Otherwise m_Template is
    // prepared here; if that fails, the failure is only logged and the dialog runs from its plain
    // resource.
    if (!m_hDialogTemplate && !m_lpDialogTemplate && !InitTranslatedTemplate(*this, m_Template, IDD))
        DebugLog("CParvaneToolDlg : template %d without the translated font\r\n", IDD);
    return CDialog::DoModal();
}

BOOL CParvaneToolDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const int nRole = AfxGetUserRole();
    ApplyRole(nRole);
    TranslateDialog(this);
    AddAboutToSystemMenu();

    const HINSTANCE hRes = AfxGetResourceHandle();
    m_hIcon = LoadIconA(hRes, MAKEINTRESOURCEA(IDR_MAINFRAME));
    // Shared, as the large one: the system keeps it, and nothing destroys it.
    const HICON hSmallIcon = (HICON)LoadImageA(hRes, MAKEINTRESOURCEA(IDR_MAINFRAME), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED);
    SetIcon(m_hIcon, TRUE);
    SetIcon(hSmallIcon ? hSmallIcon : m_hIcon, FALSE);
    // The accelerator table has the dialog's resource ID. When there is none, m_hAccel is null and
    // PreTranslateMessage does no key translation.
    m_hAccel = LoadAcceleratorsA(hRes, MAKEINTRESOURCEA(IDD));

    UpdateStatus();

    CScannerParvane* pScanner = AfxGetScanner();
    if (pScanner) {
        try {
            // An error while reading the registration is dropped without a message.
            if (!pScanner->IsSerialNumberRegistered())
                AfxMessageBox("Serial Number is not registered.", MB_OK);
        } catch (CCmdError* e) {
            CCmdErrorPtr dropped(e);
        }
        // Only a scanner that runs its main firmware is asked for its version. In boot mode the
        // flag stays FALSE, so the selector stays disabled.
        m_bSensorTypeFirmware = FALSE;
        if (!pScanner->m_bBootMode) {
            CString strName, strVersion;
            pScanner->CmdReadDeviceVersion(0, strName, strVersion);
            m_bSensorTypeFirmware = IsImageSensorFirmware(strVersion);
        }
    }

    if (CWnd* pSelector = GetDlgItem(IDC_MAIN_SENSOR_SELECTOR)) {
        pSelector->ShowWindow(SW_SHOW);
        // The selector is shown for every role, but only the administrator can use it, and only on
        // sensor-type firmware. This is why ApplyRole leaves the selector alone.
        pSelector->EnableWindow(nRole == RoleAdmin && m_bSensorTypeFirmware);
    }
    InitImageSensorSelector();
    SelectImageSensorVersion();

    if (const char* pszAppName = AfxGetAppName())
        SetWindowText(pszAppName);
    return TRUE;
}

void CParvaneToolDlg::ApplyRole(int nRole)
{
    int nCount = 0;
    const int* ids = GetMainControlIds(&nCount);
    for (int i = 0; i < nCount; ++i) {
        CWnd* pCtrl = GetDlgItem(ids[i]);
        if (!pCtrl || ids[i] == IDC_MAIN_SENSOR_SELECTOR)
            continue;
        const BOOL bShown = IsMainControlShown(ids[i], nRole);
        pCtrl->ShowWindow(bShown ? SW_SHOW : SW_HIDE);
        // Texts and frames stay enabled; buttons only when they can run.
        const BOOL bButton = ids[i] != IDC_MAIN_STATUS && ids[i] != IDC_MAIN_TOTAL_LABEL &&
                             ids[i] != IDC_MAIN_TOTAL_COUNT && ids[i] != IDC_MAIN_FRAME;
        pCtrl->EnableWindow(bShown && (!bButton || IsMainCommandAllowed(ids[i], nRole)));
    }
}

void CParvaneToolDlg::AddAboutToSystemMenu()
{
    HMENU hSysMenu = ::GetSystemMenu(m_hWnd, FALSE);
    if (!hSysMenu)
        return;
    char text[256] = "";
    // A missing string, or a translation that comes out empty, leaves the system menu without the
    // separator and the About item.
    if (!LoadStringA(AfxGetResourceHandle(), IDS_ABOUTBOX, text, (int)sizeof text))
        return;
    const CString translated = TranslateString(text);
    if (translated.IsEmpty())
        return;
    AppendMenuA(hSysMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(hSysMenu, MF_STRING, IDM_ABOUTBOX, translated);
}

void CParvaneToolDlg::InitImageSensorSelector()
{
    HWND hSelector = ::GetDlgItem(m_hWnd, IDC_MAIN_SENSOR_SELECTOR);
    if (!hSelector)
        return;
    // The list is created only once and reused each time the selector is refilled.
    if (!m_ImageList.GetSafeHandle())
        CreateImageSensorImageList(m_ImageList, 0);
    FillImageSensorSelector(hSelector, m_ImageList);
}

int CParvaneToolDlg::GetSelectorItemCount() const
{
    const LRESULT n = SendDlgItemMessage(IDC_MAIN_SENSOR_SELECTOR, CB_GETCOUNT);
    // CB_ERR and other negative answers count as zero items.
    return n > 0 ? (int)n : 0;
}

void CParvaneToolDlg::UpdateStatus()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    DWORD dwTotal = 0;
    CString strSerialLine;
    // In boot mode the count shows 0 and the serial line is empty, so the status holds the product
    // alone.
    if (!pScanner->m_bBootMode) {
        // A failure keeps what was read before it; the line is only shown.
        try {
            dwTotal = pScanner->GetTotalCount();
            strSerialLine = MakeSerialLine(pScanner->GetSerialNumber());
        } catch (CCmdError* e) {
            CCmdErrorPtr dropped(e);
        }
    }
    CString strTotal;
    strTotal.Format("%d", (int)dwTotal);
    SetDlgItemText(IDC_MAIN_TOTAL_COUNT, strTotal);
    SetDlgItemText(IDC_MAIN_STATUS, MakeStatusLine(pScanner->m_strProduct, strSerialLine));
    SelectImageSensorVersion();
}

void CParvaneToolDlg::SelectImageSensorVersion()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    try {
        int nItem = 0;
        // In boot mode item 0 is selected without asking the device.
        if (!pScanner->m_bBootMode) {
            int nFront = 1, nBack = 1;
            pScanner->GetImageSensorTypes(nFront, nBack);
            nItem = ImageSensorItemFromTypes(nFront, nBack, GetSelectorItemCount());
        }
        SendDlgItemMessage(IDC_MAIN_SENSOR_SELECTOR, CB_SETCURSEL, (WPARAM)nItem);
    } catch (CCmdError* e) {
        // A device error shows a message box and leaves the current selection as it is.
        ShowCmdError(CCmdErrorPtr(e));
    }
}

void CParvaneToolDlg::OnSelchangeImageSensor()
{
    const int nRole = AfxGetUserRole();
    if (nRole != RoleAdmin || !m_bSensorTypeFirmware) {
        // A refused change is only logged; the new choice stays showing in the box.
        RefuseCommand(IDC_MAIN_SENSOR_SELECTOR, nRole);
        return;
    }
    CScannerParvane* pScanner = AfxGetScanner();
    // With no scanner, or a scanner in boot mode, nothing is written and nothing is shown.
    if (!pScanner || pScanner->m_bBootMode)
        return;
    const int nItem = (int)SendDlgItemMessage(IDC_MAIN_SENSOR_SELECTOR, CB_GETCURSEL);
    try {
        // The types read are the ones the write replaces.
        CScannerLock hold(*pScanner);
        int nFront = 1, nBack = 1;
        pScanner->GetImageSensorTypes(nFront, nBack);
        ImageSensorTypesForItem(nItem, nFront, nBack);
        pScanner->SetImageSensorTypes(nFront, nBack);
    } catch (CCmdError* e) {
        // Errors are dropped silently here, unlike in SelectImageSensorVersion, which shows them.
        CCmdErrorPtr dropped(e);
    }
}

BOOL CParvaneToolDlg::PreTranslateMessage(MSG* pMsg)
{
    // Accelerators apply only to key messages aimed at the dialog or one of its children.
    if (m_hAccel && m_hWnd && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST &&
        (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd)) &&
        ::TranslateAcceleratorA(m_hWnd, m_hAccel, pMsg))
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CParvaneToolDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int nID = LOWORD(wParam);
    const int nCode = HIWORD(wParam);
    const MainControl* pControl = FindMainControl(nID);
    // IDs that are not in the table, and rows with no member, get the default handling.
    if (!pControl || !pControl->pfnCommand)
        return CDialog::OnCommand(wParam, lParam);
    // The selector commands by its choice; buttons by a click, and by an
    // accelerator (code 1, no control).
    const bool bCommand = nID == IDC_MAIN_SENSOR_SELECTOR ? nCode == CBN_SELCHANGE
                                                          : nCode == BN_CLICKED || (nCode == 1 && lParam == 0);
    if (!bCommand)
        return nID == IDC_MAIN_SENSOR_SELECTOR ? TRUE : CDialog::OnCommand(wParam, lParam);
    // Close is never held nor refused.
    if (nID == IDC_MAIN_CLOSE) {
        (this->*pControl->pfnCommand)();
        return TRUE;
    }
    if (m_bDeviceSettling) {
        // While the device settles, each command is queued with its parameters, and OnTimer
        // replays them in arrival order.
        m_HeldCommands.emplace_back(wParam, lParam);
        return TRUE;
    }

    const int nRole = AfxGetUserRole();
    // A key runs a button's command only while the button can be pressed.
    CWnd* pButton = GetDlgItem(nID);
    // lParam 0 marks a command that has no control behind it, such as an accelerator. Initialize
    // is exempt because its control is hidden and disabled for every role, so the enabled check
    // would always block it.
    const bool bFromKey = lParam == 0 && nID != IDC_MAIN_INITIALIZE;
    // For example, a service user's key for a disabled administrator button fails the role check;
    // an allowed command whose button is disabled fails the enabled check.
    if (!IsMainCommandAllowed(nID, nRole) || (bFromKey && pButton && !pButton->IsWindowEnabled())) {
        RefuseCommand(nID, nRole);
        return TRUE;
    }
    (this->*pControl->pfnCommand)();
    return TRUE;
}

void CParvaneToolDlg::OnCloseButton()
{
    EndDialog(IDCANCEL);
}

template <class TDialog>
void CParvaneToolDlg::OnRunTranslated()
{
    RunDialogTranslated<TDialog>(this);
}

void CParvaneToolDlg::OnManualRegist()
{
    // From its template with its own font.
    CManualRegistAdjustDialog dlg(this);
    dlg.DoModal();
}

void CParvaneToolDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    // The system uses the low four bits of a system-command ID, so they are masked before the
    // About ID is compared.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        const int nRole = AfxGetUserRole();
        // The menu item is added for every role, so the role is checked here as well.
        if (IsMainCommandAllowed(IDC_MAIN_ABOUT, nRole))
            OnAbout();
        else
            RefuseCommand(IDC_MAIN_ABOUT, nRole);
        return;
    }
    CDialog::OnSysCommand(nID, lParam);
}

void CParvaneToolDlg::OnAbout()
{
    CAboutDlg dlg(this);
    CDialogTemplate dlgTemplate;
    InitTranslatedTemplate(dlg, dlgTemplate, CAboutDlg::IDD, this);
    dlg.DoModal();
}

void CParvaneToolDlg::OnFirmLoad()
{
    CFirmLoadDialog dlg(this);
    CDialogTemplate dlgTemplate;
    InitTranslatedTemplate(dlg, dlgTemplate, CFirmLoadDialog::IDD, this);
    dlg.DoModal();
    // The next adjustment step brings the scanner back first.
    if (dlg.ScannerReturnFailed())
        m_bScannerReturnOwed = TRUE;
    // Refreshed after the load, so a scanner left in boot mode shows a count of 0 and no serial
    // line.
    UpdateStatus();
}

void CParvaneToolDlg::OnCounter()
{
    CCountersDlg dlg;
    CDialogTemplate dlgTemplate;
    InitTranslatedTemplate(dlg, dlgTemplate, CCountersDlg::IDD, this);
    dlg.DoModal();
    UpdateStatus();
}

void CParvaneToolDlg::OnADCon()
{
    CADConDlg dlg(this);
    CDialogTemplate dlgTemplate;
    InitTranslatedTemplate(dlg, dlgTemplate, CADConDlg::IDD, this);
    dlg.DoModal();
}

void CParvaneToolDlg::OnDconCheck()
{
    CDCONCheckDlg dlg(this);
    CDialogTemplate dlgTemplate;
    InitTranslatedTemplate(dlg, dlgTemplate, CDCONCheckDlg::IDD, this);
    dlg.DoModal();
}

void CParvaneToolDlg::OnCheckDevice()
{
    CCheckDeviceDlg dlg;
    CDialogTemplate dlgTemplate;
    InitTranslatedTemplate(dlg, dlgTemplate, CCheckDeviceDlg::IDD, this);
    dlg.DoModal();
    UpdateStatus();
}

void CParvaneToolDlg::OnTestScan()
{
    RunDialogTranslated<CBrenikSettingDlg>(this);
    UpdateStatus();
}

void CParvaneToolDlg::OnInitialize()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    try {
        pScanner->CmdInitialize();
    } catch (CCmdError* e) {
        // The error is shown, and the status is re-read whether or not the command succeeded.
        ShowCmdError(CCmdErrorPtr(e));
    }
    UpdateStatus();
}

BOOL CParvaneToolDlg::OnDeviceChange(UINT nEventType, DWORD_PTR)
{
    // Give the driver time to settle before anything asks the device again;
    // a further change starts the time anew.
    if (nEventType == DBT_DEVNODES_CHANGED) {
        // Other event types leave the hold state unchanged, but they are still answered TRUE.
        m_bDeviceSettling = TRUE;
        SetTimer(TimerDeviceSettle, m_dwDeviceSettleMs);
    }
    return TRUE;
}

void CParvaneToolDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TimerDeviceSettle) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    // Killed first, so the timer fires only once for each settling.
    KillTimer(TimerDeviceSettle);
    m_bDeviceSettling = FALSE;
    // A command may open a dialog during which the device changes again:
    // what it holds then waits for the next settling.
    std::vector<std::pair<WPARAM, LPARAM>> held;
    // The swap empties the member before the replay, so a command that is held again during the
    // replay goes into the new list and is not lost.
    held.swap(m_HeldCommands);
    // Each replayed command goes through all of OnCommand's checks again, against the role and
    // button states at replay time.
    for (const auto& command : held)
        OnCommand(command.first, command.second);
}

void CParvaneToolDlg::OnPaint()
{
    if (!IsIconic(m_hWnd)) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, (WPARAM)dc.m_hDC, 0);
    RECT rect;
    GetClientRect(&rect);
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    // The icon is centred in the minimized client area; for example, a width of 36 and an icon
    // width of 32 give x = (36 - 32 + 1) / 2 = 2.
    DrawIcon(dc, (rect.right - rect.left - cxIcon + 1) / 2, (rect.bottom - rect.top - cyIcon + 1) / 2, m_hIcon);
}

BOOL CParvaneToolDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_QUERYDRAGICON) {
        *pResult = (LRESULT)m_hIcon;
        return TRUE;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, pResult);
}

void CParvaneToolDlg::OnDestroy()
{
    CDialog::OnDestroy();
    // The scanner's settings are stored each time this dialog is destroyed, after the base class's
    // handling.
    if (CScannerParvane* pScanner = AfxGetScanner())
        pScanner->StoreSettings();
}
