#pragma once
// The main dialog of the service, administrator and firmware-loader roles:
// the device's identity, serial number and page count, the image-sensor
// generation, and one button per service function. The role decides which
// buttons a user sees; every command asks the role again when it runs, so a
// command sent to a hidden button does nothing.
#include "ImageSensorSelector.h"
#include "CDialog.h"
#include "CDialogTemplate.h"
#include "TulmoToolIIResource.h"
#include <commctrl.h>

#include <utility>
#include <vector>

class CParvaneToolDlg : public CDialog {
public:
    enum { IDD = IDD_PARVANETOOL_DIALOG };
    enum { TimerDeviceSettle = 1, DeviceSettleMs = 1500 };
    explicit CParvaneToolDlg(CWnd* pParentWnd = nullptr);

    // Without a template given through InitModalIndirect, runs from
    // template 102 with the translated dialog font.
    INT_PTR DoModal() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSysCommand(UINT nID, LPARAM lParam) override;
    BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData) override;
    void OnPaint() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    // Saves the scanner settings.
    void OnDestroy() override;

    // Total count, status line and selector from the device.
    void UpdateStatus();
    // Selector item from the image-sensor types the device stores.
    void SelectImageSensorVersion();

    // While the driver settles after a change of the device nodes, the
    // buttons' commands wait (in order) and run once it is over; the window
    // answers meanwhile.
    BOOL IsDeviceSettling() const { return m_bDeviceSettling; }
    DWORD m_dwDeviceSettleMs = DeviceSettleMs;

    // Counters of the adjustment commands (the window thread's).
    volatile LONG m_nAllAdjustRunning = 0;
    int m_nRunNumber = 0;
    // A light-guide step or an automatic reset after a firmware update left
    // the scanner in its boot program and it has not come back: the next
    // adjustment step brings it back first.
    BOOL m_bScannerReturnOwed = FALSE;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    // One row per control of the template, in template order: the roles
    // that see it and, for a control that commands, what it runs.
    struct MainControl {
        int nID;
        unsigned roles;
        void (CParvaneToolDlg::*pfnCommand)();  // null: a text or frame
    };
    static const MainControl kMainControls[];
    static const MainControl* FindMainControl(int nID);
    friend BOOL IsMainControlShown(int nID, int nRole);
    friend const int* GetMainControlIds(int* pnCount);

    // The commands of the table's rows. OnCommand has checked the role
    // before any runs.
    void OnCloseButton();
    void OnAbout();
    void OnFirmLoad();
    void OnCounter();
    void OnADCon();
    void OnDconCheck();
    void OnCheckDevice();
    void OnTestScan();
    void OnInitialize();
    void OnManualRegist();
    // A dialog that runs from its template with the translated font.
    template <class TDialog>
    void OnRunTranslated();
    // Checks the role itself: only the administrator may choose.
    void OnSelchangeImageSensor();
    // Adjustment and check commands (ParvaneToolAdjust.cpp). A failed step
    // has told the user and ends its command with a silent exception, which
    // also ends a running All Adjustment.
    void OnAllAdjustment();
    void OnRegistAdjustment();
    void OnLightAdjustment();
    void OnRegistSensorAdjustment();
    void OnLightAdjustmentByPlate();
    void OnDocumentSensorAdjustment();
    void OnBoardCheck();
    // Counts one more step; its number for the texts while All Adjustment
    // runs, else 0 (no number shown).
    int NextRunNumber();
    // The scanner restarts into its main firmware after a light-guide write;
    // the command ends with "Scanner Reconnect : Error" when it does not.
    void WaitForScannerReturn();
    // A scanner that a light-guide step left in its boot program is brought
    // back before the next adjustment step sends main-firmware commands.
    void LeaveBootProgram();
    // After a failed light-guide step: the scanner may be in its boot
    // program already.
    void NoteLightGuideFailure();
    // Shows and enables the controls of the role.
    void ApplyRole(int nRole);
    void AddAboutToSystemMenu();
    void InitImageSensorSelector();
    int GetSelectorItemCount() const;

    CDialogTemplate m_Template;
    HACCEL m_hAccel = nullptr;
    HICON m_hIcon = nullptr;
    CImageList m_ImageList;
    // The firmware can store the image-sensor types (version 1.07.001 on).
    BOOL m_bSensorTypeFirmware = FALSE;
    BOOL m_bDeviceSettling = FALSE;
    std::vector<std::pair<WPARAM, LPARAM>> m_HeldCommands;
};

// ---- What each role may do ------------------------------------------------

// Shown for the role (the table of the main dialog); RoleNone and the roles
// with their own top dialog see nothing.
BOOL IsMainControlShown(int nID, int nRole);
// Shown, and so enabled and runnable, for the role; a hidden command may be
// runnable for a role nonetheless.
BOOL IsMainCommandAllowed(int nID, int nRole);
// Every control of the table, in template order; *pnCount gets the count.
const int* GetMainControlIds(int* pnCount);

// ---- Texts and values from the device -------------------------------------

// "Serial No : <serial>", or "" for an empty serial.
CString MakeSerialLine(const char* pszSerial);
// The identity text, then eight blanks and the serial line when there is one.
CString MakeStatusLine(const char* pszProduct, const char* pszSerialLine);
