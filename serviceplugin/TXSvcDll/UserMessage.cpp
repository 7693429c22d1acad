/*
 * Runs the user-side warning process. EntryPointUserMessage takes a named mutex, opens the user
 * key, reads the stored acknowledgements and loads the UI module, then runs a hidden window until
 * it is destroyed. On each one-second tick the window calls CreateSharedRecord and checks the
 * roller part, and also the pad part when the ini value PadSupported is nonzero. Each check passes
 * through guards and, when a warning is due, shows a modal dialog. The dialog's procedure records
 * a "do not show again" choice against the part's current reset time, and that choice is written
 * back to the user key after the dialog closes.
 */
#include "UserMessage.h"
#include "HandleOwner.h"
#include "RegKeyHandle.h"
#include "HiddenWindow.h"
#include "OvnDll.h"
#include "ResourceByLanguage.h"
#include "WarningIcon.h"
#include "SharedRecord.h"
#include "SvcLog.h"
#include "SvcSettings.h"

namespace {

const UINT_PTR kTickTimer = 1;
const UINT kTickMs = 1000;
const UINT kDialogTimerMs = 3000;
const int kIdCheckNoShow = 1002;
const UINT kTitleString = 101;

CRegKeyHandle g_hUserKey;

INT_PTR CALLBACK UserMessageDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // This is null until WM_INITDIALOG stores the part passed as lParam, and WM_COMMAND ignores
    // any message that comes before that.
    WarnPart* part = reinterpret_cast<WarnPart*>(GetWindowLongPtrW(hDlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        AddWarningIcon(hDlg);
        const std::wstring title = LoadStringByLanguage(g_svc.GetUiModule(), kTitleString);
        SetWindowTextW(hDlg, ReplaceFirstPlaceholder(title, GetProductName()).c_str());
        // A three-second timer lets the dialog cancel itself once the roller check is disabled.
        SetTimer(hDlg, kTickTimer, kDialogTimerMs, NULL);
        SetWindowPos(hDlg, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return TRUE;
    }
    case WM_COMMAND:
        if (!part)
            break;
        if (LOWORD(wParam) == kIdCheckNoShow) {
            LogPrintf(L"IDC_CHECK_NOSHOWMESSAGE");
            part->noDisplay = IsDlgButtonChecked(hDlg, kIdCheckNoShow) == BST_CHECKED;
            return TRUE;
        }
        if (LOWORD(wParam) == IDOK) {
            LogPrintf(L"IDOK");
            // OK with the box ticked stores the current reset time as acknowledged, and the guard
            // in DisplayWarningMessageDialogFor compares against it on later ticks.
            if (part->noDisplay)
                part->acknowledgedTime = part->resetTime();
            EndDialog(hDlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            LogPrintf(L"IDCANCEL");
            // Cancel drops the ticked box, so the warning can show again on the next due tick.
            part->noDisplay = 0;
            EndDialog(hDlg, IDCANCEL);
            return TRUE;
        }
        break;
    case WM_TIMER:
        if (IsRollerCheckDisabled()) {
            LogPrintf(L"WM_DESTROY");
            SendMessageW(hDlg, WM_COMMAND, IDCANCEL, 0);
        }
        return TRUE;
    case WM_DESTROY:
        LogPrintf(L"WM_DESTROY");
        KillTimer(hDlg, kTickTimer);
        break;
    }
    return FALSE;
}

void LogEnd(const WarnPart& part, const wchar_t* end)
{
    LogPrintf(L"DisplayWarningMessageDialog_For%s() end%s", part.name, end);
}

LRESULT CALLBACK DisplayWarningMessageDialog(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        SetTimer(hWnd, kTickTimer, kTickMs, NULL);
        return 0;
    case WM_TIMER:
        if (IsRollerCheckDisabled()) {
            DestroyWindow(hWnd);
            return 0;
        }
        CreateSharedRecord();
        LogPrintf(L"DisplayWarningMessageDialog() start");
        DisplayWarningMessageDialogFor(RollerPart(), hWnd);
        if (ReadIniInt(L"PadSupported", 0) != 0)
            DisplayWarningMessageDialogFor(PadPart(), hWnd);
        LogPrintf(L"DisplayWarningMessageDialog() end");
        return 0;
    case WM_DESTROY:
        KillTimer(hWnd, kTickTimer);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hWnd, msg, wParam, lParam);
}

}  // namespace

void DisplayWarningMessageDialogFor(WarnPart& part, HWND owner)
{
    LogPrintf(L"DisplayWarningMessageDialog_For%s() start", part.name);
    // The modal dialog's message loop keeps dispatching this window's timer ticks, so a tick while
    // a dialog is open comes back in here and stops at this busy check.
    if (part.busy)
        return LogEnd(part, L"(1)");
    if (!IniFileExists())
        return LogEnd(part, L"(1-2)");
    if (GetDeviceSeen() == 0)
        return LogEnd(part, L"(2)");
    // Fresh is cleared after each shown dialog, so a part warns at most once for each publication
    // of its counts.
    if (part.fresh() == 0)
        return LogEnd(part, L"(3)");
    // Example: a count of 99999 against a threshold of 100000 stops here; at 100000 the check goes
    // on.
    if (part.count() < part.threshold())
        return LogEnd(part, L"(4)");
    // A ticked box holds only for the reset time it was ticked at. With 500 acknowledged and a
    // reset time of 500 the part stays quiet, but once a reset moves the time to 900 the warning
    // shows again.
    if (part.noDisplay && part.resetTime() == part.acknowledgedTime)
        return LogEnd(part, L"(5)");
    if (InterlockedCompareExchange(&part.busy, 1, 0) != 0)
        return LogEnd(part, L"(6)");
    ShowDialogByLanguage(g_svc.GetUiModule(), part.dialog, owner, UserMessageDlgProc, reinterpret_cast<LPARAM>(&part));
    InterlockedExchange(&part.busy, 0);
    part.setFresh(0);
    WriteAcknowledgement(g_hUserKey, part);
    if (&part == &RollerPart())
        LogEnd(part, L"(7)");
    else
        LogEnd(part, L"");
}

extern "C" void CALLBACK EntryPointUserMessage(HWND hParent, HINSTANCE, LPSTR, int)
{
    ReadLogSwitch();
    LogPrintf(L"EntryPointUserMessage() start");
    if (IsRollerCheckDisabled()) {
        LogPrintf(L"EntryPointUserMessage() end (Disalble)");
        return;
    }
    if (!IniFileExists()) {
        LogPrintf(L"DisplayWarningMessageDialog_ForRoller() end(1-2)");
        return;
    }
    const std::wstring mutexName = GetProductName() + L"_SVC_EntryPointUserMessage";
    // The handle keeps the initially owned mutex until this entry returns, so a second start finds
    // ERROR_ALREADY_EXISTS and ends at once.
    const CHandle hMutex(CreateMutexW(NULL, TRUE, mutexName.c_str()));
    if (!hMutex || GetLastError() == ERROR_ALREADY_EXISTS) {
        LogPrintf(L"EntryPointUserMessage() end(error?)");
        return;
    }
    // A host calling the entry again gets the earlier key closed first.
    if (g_hUserKey.Create(HKEY_CURRENT_USER, GetUserKeyName().c_str(),
                          KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY) != ERROR_SUCCESS) {
        LogPrintf(L"EntryPointUserMessage() end(error?" L"?)");
        return;
    }
    ReadAcknowledgements(g_hUserKey);
    LogPrintf(L"g_tRecogniseResetTime[0] %d", (int)RollerPart().acknowledgedTime);
    LogPrintf(L"g_bNoDispAnyMore[0] %d", (int)RollerPart().noDisplay);
    LogPrintf(L"g_tRecogniseResetTime[1] %d", (int)PadPart().acknowledgedTime);
    LogPrintf(L"g_bNoDispAnyMore[1] %d", (int)PadPart().noDisplay);
    // The UI module supplies the dialogs and the title text. If loading fails, the entry returns
    // before any window is made.
    const HRESULT hr = g_svc.load();
    if (FAILED(hr)) {
        LogPrintf(L"g_svc.load() error 0x%x", (unsigned)hr);
        return;
    }

    // Without a window of the caller's, the hidden window stands alone.
    RunHiddenWindow(GetWindowClassName(), DisplayWarningMessageDialog, hParent);
    g_svc.unload();
    LogPrintf(L"EntryPointUserMessage() end");
}

extern "C" void CALLBACK EntryPointUserMessageDisplay(HWND, HINSTANCE, LPSTR, int)
{
    ReadLogSwitch();
    LogPrintf(L"EntryPointUserMessageDisplay() start");
    LogPrintf(L"EntryPointUserMessageDisplay() end");
}
