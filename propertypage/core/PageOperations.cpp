/*
 * Fills the settings page's controls from the device and writes the user's choices back. Each
 * device operation takes its own DeviceLock, then reads or read-patch-writes one service page; the
 * reads send a quiet TEST UNIT READY first. Shared state ties the calls together: g_nPaperMode
 * holds the length radio last set, g_szAdjustmentAtOpen the adjustment text last shown, and
 * g_pfnPageMessageBox carries every message. ReadAdjustment must run before WriteAdjustment, which
 * compares the edit against the stored text.
 */
#include "PageOperations.h"

#include "AdjustmentValue.h"
#include "DeviceChannel.h"
#include "DevicePages.h"
#include "LanguageResources.h"
#include "ModelTraits.h"

#include <initializer_list>
#include <time.h>
#include <wchar.h>

// Set to 1, 2 or 3 when ReadDeviceSettings matches the standard, long or extra-long length; an
// unknown length leaves it unchanged.
int g_nPaperMode = 0;
// Null makes ShowMessage fall back to the caller's text.
HINSTANCE g_hPageResources = NULL;

namespace {

int DefaultMessageBox(HWND hWnd, UINT nStringId, LPCWSTR pszText, UINT uType)
{
    return ShowMessage(hWnd, nStringId, uType, pszText);
}

void SetUnsigned(HWND hPage, int id, uint32_t value)
{
    WCHAR text[16];
    wsprintfW(text, L"%lu", (unsigned long)value);
    SetDlgItemTextW(hPage, id, text);
}

// CheckRadioButton clears every control between IDC_RADIO_STANDARD and last, so the length radios
// must lie in that range.
void CheckOnly(HWND hPage, int id, int last)
{
    CheckRadioButton(hPage, IDC_RADIO_STANDARD, last, id);
}

// Asks first; a refusal or no open device returns 0. The new base is the total minus the card
// count (e.g. 5000 − 200 = 4800). It is stored with the current time in both the given fields and
// the last-reset pair.
HRESULT ResetCounter(HWND hPage, size_t baseField, size_t timeField)
{
    if (g_pfnPageMessageBox(hPage, IDS_RESET_CONFIRM, L"Reset the counter?", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return 0;
    IStiDevice* pDevice = GetOpenDevice();
    if (!pDevice)
        return 0;
    DeviceLock lock(pDevice);
    if (!lock.Locked())
        return lock.hrLock;
    try {
        UpdateServicePage(pDevice, CounterPage::Qualifier, [&](BYTE* page) {
            uint32_t t = DevicePage::GetDword(page, CounterPage::TotalCount) -
                         DevicePage::GetDword(page, CounterPage::CardCount);
            uint32_t now = (uint32_t)(uint64_t)time(NULL);
            DevicePage::SetDword(page, baseField, t);
            DevicePage::SetDword(page, timeField, now);
            DevicePage::SetDword(page, CounterPage::LastResetBase, t);
            DevicePage::SetDword(page, CounterPage::LastResetTime, now);
        });
    } catch (const ChannelFailure&) {
        g_pfnPageMessageBox(hPage, IDS_RESET_FAILED, L"The counter cannot be reset.", MB_OK | MB_ICONERROR);
    }
    // Unlocks first because ReadCounters takes the lock again itself.
    if (!lock.Unlock())
        return E_FAIL;
    return ReadCounters(hPage, pDevice);
}

}  // namespace

// A replaceable hook; by default it calls ShowMessage with the English text as fallback.
PFN_PageMessageBox g_pfnPageMessageBox = DefaultMessageBox;

// Returns the unlock result; a failed page read leaves the three counts as they were.
BOOL ReadCounters(HWND hPage, IStiDevice* pDevice)
{
    if (!pDevice)
        return FALSE;
    DeviceLock lock(pDevice);
    if (!lock.Locked())
        return FALSE;
    TestUnitReadyQuiet(pDevice);
    try {
        BYTE page[128];
        ReadServicePage(pDevice, CounterPage::Qualifier, page);
        // The roller and pad counts are computed differently depending on whether the model has a
        // card slot.
        bool card = GetModelTraits().bCardSlot != FALSE;
        SetUnsigned(hPage, IDC_TOTAL_COUNT, DevicePage::GetDword(page, CounterPage::TotalCount));
        SetUnsigned(hPage, IDC_ROLLER_COUNT, CounterPage::RollerCount(page, card));
        SetUnsigned(hPage, IDC_PAD_COUNT, CounterPage::PadCount(page, card));
    } catch (const ChannelFailure&) {
    }
    return lock.Unlock();
}

BOOL ReadDeviceSettings(HWND hPage, IStiDevice* pDevice, DWORD* pdwSleepValue)
{
    if (!pDevice)
        return FALSE;
    DeviceLock lock(pDevice);
    if (!lock.Locked())
        return FALSE;
    TestUnitReadyQuiet(pDevice);
    try {
        const ModelTraits& traits = GetModelTraits();
        BYTE page[128];
        ReadServicePage(pDevice, DeviceSettingsPage::Qualifier, page);
        if (pdwSleepValue)
            *pdwSleepValue = DevicePage::GetDword(page, DeviceSettingsPage::SleepTime);
        DWORD dwLength = DevicePage::GetDword(page, DeviceSettingsPage::MaxDocumentLength);
        BOOL bExt = IsRevisionAtLeast(pDevice);
        HWND hExtra = GetDlgItem(hPage, IDC_RADIO_EXTRA_LONG);
        // Without the extra-long radio in the template, the group ends at the long radio.
        int last = hExtra ? IDC_RADIO_EXTRA_LONG : IDC_RADIO_LONG;
        HWND hNote = GetDlgItem(hPage, IDC_LONG_NOTE);
        // An extra-long length on firmware older than "0.01" is shown as standard.
        if ((dwLength == traits.dwExtraLongLength && !bExt) || dwLength == traits.dwStandardLength) {
            CheckOnly(hPage, IDC_RADIO_STANDARD, last);
            if (hNote)
                EnableWindow(hNote, FALSE);
            g_nPaperMode = 1;
        } else if (dwLength == traits.dwLongLength) {
            CheckOnly(hPage, IDC_RADIO_LONG, last);
            if (hNote)
                EnableWindow(hNote, TRUE);
            g_nPaperMode = 2;
        } else if (dwLength == traits.dwExtraLongLength) {
            CheckOnly(hPage, IDC_RADIO_EXTRA_LONG, IDC_RADIO_EXTRA_LONG);
            if (hNote)
                EnableWindow(hNote, TRUE);
            g_nPaperMode = 3;
        } else {
            // An unknown length leaves none of the three radios checked.
            for (int id : {IDC_RADIO_STANDARD, IDC_RADIO_LONG, IDC_RADIO_EXTRA_LONG})
                CheckDlgButton(hPage, id, BST_UNCHECKED);
        }
        if (!bExt && hExtra) {
            EnableWindow(hExtra, FALSE);
            ShowWindow(hExtra, SW_HIDE);
        }
        CheckDlgButton(hPage, IDC_AUTO_OFF,
                       DevicePage::GetDword(page, DeviceSettingsPage::AutoOffTime) != 0 ? BST_CHECKED : BST_UNCHECKED);
    } catch (const ChannelFailure&) {
    }
    return lock.Unlock();
}

HRESULT ResetRollerCounter(HWND hPage)
{
    return ResetCounter(hPage, CounterPage::RollerBase, CounterPage::RollerResetTime);
}

HRESULT ResetPadCounter(HWND hPage)
{
    return ResetCounter(hPage, CounterPage::PadBase, CounterPage::PadResetTime);
}

// The templates of this build have neither the edit 1015 nor its up-down
// control 1017; a page that has them shows and writes the adjustment.
namespace {
// Holds the text the edit showed after ReadAdjustment or after the last successful write.
// WriteAdjustment writes nothing while the edit still matches it.
WCHAR g_szAdjustmentAtOpen[32];

bool HasAdjustmentControls(HWND hPage)
{
    return GetDlgItem(hPage, IDC_ADJUST_EDIT) && GetDlgItem(hPage, IDC_ADJUST_SPIN);
}
}  // namespace

// Returns 0 on a page without the controls; DeviceLock's destructor releases the lock.
HRESULT ReadAdjustment(HWND hPage)
{
    if (!HasAdjustmentControls(hPage))
        return 0;
    IStiDevice* pDevice = GetOpenDevice();
    if (!pDevice)
        return E_FAIL;
    DeviceLock lock(pDevice);
    if (!lock.Locked())
        return lock.hrLock;
    TestUnitReadyQuiet(pDevice);
    HRESULT hr = 0;
    try {
        BYTE page[128];
        ReadServicePage(pDevice, DeviceSettingsPage::Qualifier, page);
        float percent = AdjustmentWordToPercent(DevicePage::GetWord(page, DeviceSettingsPage::ScalingWord));
        FormatAdjustment(percent, UserDecimalSeparator(), g_szAdjustmentAtOpen, 32);
        SetDlgItemTextW(hPage, IDC_ADJUST_EDIT, g_szAdjustmentAtOpen);
    } catch (const ChannelFailure&) {
        hr = E_FAIL;
    }
    return hr;
}

HRESULT WriteAdjustment(HWND hPage)
{
    if (!HasAdjustmentControls(hPage))
        return 0;
    WCHAR text[32];
    GetDlgItemTextW(hPage, IDC_ADJUST_EDIT, text, 32);
    if (lstrcmpW(text, g_szAdjustmentAtOpen) == 0)
        return 0;
    double percent = 0;
    // Text that is not a number fails before the device is touched; an out-of-range value is
    // clamped when encoded, so "5" is written as 3.
    if (!ParseAdjustment(text, UserDecimalSeparator(), &percent))
        return E_FAIL;
    IStiDevice* pDevice = GetOpenDevice();
    if (!pDevice)
        return E_FAIL;
    DeviceLock lock(pDevice);
    if (!lock.Locked())
        return lock.hrLock;
    HRESULT hr = 0;
    try {
        UpdateServicePage(pDevice, DeviceSettingsPage::Qualifier, [&](BYTE* page) {
            DevicePage::SetWord(page, DeviceSettingsPage::ScalingWord, PercentToAdjustmentWord(percent));
        });
        // Recorded only after the write succeeded, so a failed write is tried again on the next
        // call.
        lstrcpynW(g_szAdjustmentAtOpen, text, 32);
    } catch (const ChannelFailure&) {
        hr = E_FAIL;
    }
    return hr;
}
