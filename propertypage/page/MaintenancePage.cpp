/*
 * Runs the maintenance page. At WM_INITDIALOG it opens the device and fills in the counters,
 * settings, adjustment and long-document cautions. Clicks either reset a counter at once or record
 * a paper-mode or auto-off change, and PSN_APPLY writes those changes and the adjustment back. Two
 * module flags track which settings changed, and g_nPaperMode holds the mode last read or picked;
 * it is reset to -1 at init and at cancel. WM_DESTROY closes the device and ends the log.
 */
#include "MaintenancePage.h"

#include "DeviceChannel.h"
#include "LanguageResources.h"
#include "ModelTraits.h"
#include "PageDevice.h"
#include "PageLog.h"
#include "PageOperations.h"

#include <commctrl.h>
#include <string>

namespace {

bool g_bPaperModeChanged = false;
bool g_bAutoOffChanged = false;

// Upper bound on the caution strings read; loading stops earlier, at the first missing id.
const int MaxLongNotes = 256;

void EnableIfPresent(HWND hPage, int id, BOOL bEnable)
{
    HWND h = GetDlgItem(hPage, id);
    if (h)
        EnableWindow(h, bEnable);
}

bool IsChecked(HWND hPage, int id)
{
    return GetDlgItem(hPage, id) && IsDlgButtonChecked(hPage, id) == BST_CHECKED;
}

void ClearChanges()
{
    g_bPaperModeChanged = false;
    g_bAutoOffChanged = false;
}

// The cautions about long documents, one string each, joined by CR LF.
void FillLongNotes(HWND hPage)
{
    std::wstring text;
    for (int i = 0; i < MaxLongNotes; ++i) {
        LPWSTR line = LoadResString(g_hPageResources, IDS_LONG_NOTE_FIRST + i);
        if (!line)
            break;
        if (i > 0)
            text += L"\r\n";
        text += line;
        LocalFree(line);
    }
    SetDlgItemTextW(hPage, IDC_LONG_NOTE, text.c_str());
}

void DisableControls(HWND hPage)
{
    static const int ids[] = {IDC_ROLLER_RESET,    IDC_PAD_RESET,  IDC_AUTO_OFF,         IDC_MAX_LENGTH_LABEL,
                              IDC_RADIO_STANDARD, IDC_RADIO_LONG, IDC_RADIO_EXTRA_LONG, IDC_LONG_NOTE};
    for (int id : ids)
        EnableIfPresent(hPage, id, FALSE);
}

BOOL OnInitDialog(HWND hPage, const PROPSHEETPAGEW* pHeader)
{
    LogPrintf(L"OnInitDialog() start");
    PSTI_DEVICE_INFORMATIONW psdi = pHeader ? reinterpret_cast<PSTI_DEVICE_INFORMATIONW>(pHeader->lParam) : NULL;
    if (!OpenPageDevice(hPage, psdi)) {
        // Without a device, every control that would act on it is greyed out, each one only if the
        // template has it.
        DisableControls(hPage);
        return FALSE;
    }
    ClearChanges();
    // -1 matches no mode the radios give, so until a read sets it, any radio click counts as a
    // change.
    g_nPaperMode = -1;
    IStiDevice* pDevice = GetOpenDevice();
    ProbeInquiry(pDevice);
    ReadCounters(hPage, pDevice);
    DWORD dwSleepValue = SleepValueFallback;
    ReadDeviceSettings(hPage, pDevice, &dwSleepValue);
    ReadAdjustment(hPage);
    FillLongNotes(hPage);
    LogPrintf(L"OnInitDialog() end");
    return TRUE;
}

void SetPaperMode(HWND hPage, int nMode)
{
    // The cautions apply to the long modes only: mode 1 greys them, and 2 and 3 enable them, even
    // when the mode is unchanged.
    EnableIfPresent(hPage, IDC_LONG_NOTE, nMode != 1);
    // Clicking the mode already in force marks nothing. For example, with mode 2 read from the
    // device, clicking Long changes nothing, while Standard sets mode 1 and enables the sheet's
    // Apply button.
    if (nMode == g_nPaperMode)
        return;
    g_nPaperMode = nMode;
    g_bPaperModeChanged = true;
    PropSheet_Changed(GetParent(hPage), hPage);
}

void OnCommand(HWND hPage, int id, int code)
{
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case IDC_ROLLER_RESET:
        ResetRollerCounter(hPage);
        break;
    case IDC_PAD_RESET:
        ResetPadCounter(hPage);
        break;
    case IDC_RADIO_STANDARD:
        SetPaperMode(hPage, 1);
        break;
    case IDC_RADIO_LONG:
        SetPaperMode(hPage, 2);
        break;
    case IDC_RADIO_EXTRA_LONG:
        SetPaperMode(hPage, 3);
        break;
    case IDC_AUTO_OFF:
        g_bAutoOffChanged = true;
        PropSheet_Changed(GetParent(hPage), hPage);
        break;
    }
}

// The length of the checked radio; 0 when none is checked.
DWORD CheckedLength(HWND hPage)
{
    const ModelTraits& traits = GetModelTraits();
    if (IsChecked(hPage, IDC_RADIO_STANDARD))
        return traits.dwStandardLength;
    if (IsChecked(hPage, IDC_RADIO_LONG))
        return traits.dwLongLength;
    if (IsChecked(hPage, IDC_RADIO_EXTRA_LONG))
        return traits.dwExtraLongLength;
    return 0;
}

// Settings are written back by read, patch, write: a field the page does
// not show keeps what the device holds.
INT_PTR OnApply(HWND hPage)
{
    // Returning 0 leaves PSN_APPLY unhandled when the page never got its device information or its
    // still-image object.
    if (!GetWindowLongPtrW(hPage, GWLP_USERDATA) || !HasStillImage())
        return 0;
    if (g_bPaperModeChanged || g_bAutoOffChanged) {
        DWORD dwLength = CheckedLength(hPage);
        // With no radio checked, the settings are not written and the change flags stay set.
        if (dwLength != 0) {
            BOOL bSleepRead = FALSE;
            DWORD dwSleep = ReadPreservedSetting(GetOpenDevice(), &bSleepRead);
            // A sleep value that cannot be read is sent as KeepDeviceValue instead.
            if (!bSleepRead)
                dwSleep = KeepDeviceValue;
            DWORD dwAutoOff = KeepDeviceValue;
            // A checked box sends the model's off-timer value, an unchecked one sends 0, and a
            // template without the box sends KeepDeviceValue.
            if (GetDlgItem(hPage, IDC_AUTO_OFF))
                dwAutoOff = IsChecked(hPage, IDC_AUTO_OFF) ? GetModelTraits().dwOffTimerValue : 0;
            if (FAILED(WriteDeviceSettings(dwLength, dwSleep, dwAutoOff))) {
                g_pfnPageMessageBox(hPage, IDS_SETTINGS_FAILED, L"The settings cannot be changed.",
                                    MB_OK | MB_ICONERROR);
                // PSNRET_INVALID keeps the sheet open, and the change flags stay set, so the next
                // apply tries again.
                SetWindowLongPtrW(hPage, DWLP_MSGRESULT, PSNRET_INVALID);
                return TRUE;
            }
            ClearChanges();
        }
    }
    // The adjustment is written on every apply, whether or not the settings were.
    WriteAdjustment(hPage);
    SetWindowLongPtrW(hPage, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
}

INT_PTR OnNotify(HWND hPage, const NMHDR* pHeader)
{
    switch (pHeader->code) {
    case PSN_APPLY:
        return OnApply(hPage);
    case PSN_RESET:
        // Cancel forgets the pending changes and the mode, as init does.
        ClearChanges();
        g_nPaperMode = -1;
        return TRUE;
    }
    return 0;
}

void OnDestroy()
{
    ClosePageDevice();
    EndLog();
}

}  // namespace

INT_PTR CALLBACK MaintenancePageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_INITDIALOG:
        return OnInitDialog(hPage, reinterpret_cast<const PROPSHEETPAGEW*>(lParam));
    case WM_COMMAND:
        OnCommand(hPage, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_NOTIFY:
        return lParam ? OnNotify(hPage, reinterpret_cast<const NMHDR*>(lParam)) : 0;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    }
    return 0;
}
