// ZDKSVC's user-side warning process and its Display and ShutDown entries.
// The dialogs and texts are ZDKSVC's own, in 14 languages.
#include "HiddenWindow.h"
#include "HandleOwner.h"
#include "RegKeyHandle.h"
#include "ResourceByLanguage.h"
#include "SharedRecord.h"
#include "SvcLog.h"
#include "SvcSettings.h"
#include "WarnParts.h"
#include "WarningIcon.h"

namespace {

const UINT_PTR kTickTimer = 1;
// The hidden window checks every 300 ms and an open dialog every 100 ms, so an end request closes
// either one within about that time.
const UINT kTickMs = 300;
const UINT kDialogTimerMs = 100;
const DWORD kDisplayTime = 2000;
const int kIdText = 1001;
const int kIdCheckNoShow = 1002;
const UINT kCaptionString = 101;
const UINT kRollerString = 102;
const UINT kPadString = 106;
const wchar_t kUserKeyName[] = L"Software\\Tarvo Electronics Inc.\\TX-K480";

CRegKeyHandle g_hUserKey;
// The Display entry's own end: a timer due kDisplayTime after the entry
// began, seen only in this process, so that it never ends another user's
// warning process.
CHandle g_hDisplayEnd;

bool EndRequested()
{
    // This is true on a shared shutdown request from EntryPointUserMessageShutDown, or once the
    // Display entry's timer has fired. That timer is manual-reset, so after it fires every later
    // check sees it.
    return GetShutdownRequest() != 0 || (g_hDisplayEnd && WaitForSingleObject(g_hDisplayEnd, 0) == WAIT_OBJECT_0);
}

bool RefreshRegValue()
{
    // This runs on every hidden-window tick: it reopens the key and replaces the acknowledgements
    // held in memory with what the key holds now.
    if (g_hUserKey.Create(HKEY_CURRENT_USER, kUserKeyName, KEY_ALL_ACCESS) != ERROR_SUCCESS) {
        LogPrintf("RefreshRegValue() end(error]");
        return false;
    }
    ReadAcknowledgements(g_hUserKey);
    return true;
}

std::wstring ProductId()
{
    char id[UserMessageSharedRecord::ProductIdLength + 1];
    GetProductId(id);
    // The buffer is zeroed first, so a failed conversion still gives an empty string. The shared
    // identifier is converted with the ANSI code page.
    wchar_t wide[UserMessageSharedRecord::ProductIdLength + 1] = L"";
    MultiByteToWideChar(CP_ACP, 0, id, -1, wide, UserMessageSharedRecord::ProductIdLength + 1);
    return wide;
}

INT_PTR CALLBACK UserMessageDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WarnPart* part = reinterpret_cast<WarnPart*>(GetWindowLongPtrW(hDlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        part = reinterpret_cast<WarnPart*>(lParam);
        AddWarningIcon(hDlg);
        const HMODULE self = GetPluginModule();
        const std::wstring id = ProductId();
        SetWindowTextW(hDlg, ReplaceFirstPlaceholder(LoadStringByLanguage(self, kCaptionString), id).c_str());
        // The roller part gets the roller text and any other part gets the pad text, each with the
        // product identifier in place of the first placeholder.
        const UINT text = part == &RollerPart() ? kRollerString : kPadString;
        SetDlgItemTextW(hDlg, kIdText, ReplaceFirstPlaceholder(LoadStringByLanguage(self, text), id).c_str());
        SetTimer(hDlg, kTickTimer, kDialogTimerMs, NULL);
        SetWindowPos(hDlg, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return TRUE;
    }
    case WM_COMMAND:
        if (!part)
            break;
        if (LOWORD(wParam) == kIdCheckNoShow) {
            part->noDisplay = IsDlgButtonChecked(hDlg, kIdCheckNoShow) == BST_CHECKED;
            return TRUE;
        }
        if (LOWORD(wParam) == IDOK) {
            // OK acknowledges every part whose box is ticked, not only the part this dialog is
            // for, by storing that part's current reset time.
            for (WarnPart* p : {&RollerPart(), &PadPart()}) {
                if (p->noDisplay)
                    p->acknowledgedTime = p->resetTime();
            }
            EndDialog(hDlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            // The ticked box survives a Cancel.
            EndDialog(hDlg, IDCANCEL);
            return TRUE;
        }
        break;
    case WM_TIMER:
        if (EndRequested())
            EndDialog(hDlg, IDCANCEL);
        return TRUE;
    case WM_DESTROY:
        KillTimer(hDlg, kTickTimer);
        break;
    }
    return FALSE;
}

void CheckPart(WarnPart& part, HWND owner)
{
    // The check ends with nothing shown if the part is busy, the device was never seen, its counts
    // are not fresh, or its count is below the threshold.
    if (part.busy || GetDeviceSeen() == 0 || part.fresh() == 0 || part.count() < part.threshold())
        return;
    // A ticked box holds only while the part's reset time still equals the acknowledged one; a
    // reset that changes the time brings the warning back.
    if (part.noDisplay && part.resetTime() == part.acknowledgedTime)
        return;
    // The atomic claim covers the gap between the plain busy test and the dialog. A tick
    // dispatched inside the modal dialog's loop stops at the busy test.
    if (InterlockedCompareExchange(&part.busy, 1, 0) != 0)
        return;
    ShowDialogByLanguage(GetPluginModule(), part.dialog, owner, UserMessageDlgProc, reinterpret_cast<LPARAM>(&part));
    InterlockedExchange(&part.busy, 0);
    part.setFresh(0);
    WriteAcknowledgement(g_hUserKey, part);
}

void CheckWarnings(HWND owner)
{
    if (!RefreshRegValue())
        return;
    CheckPart(RollerPart(), owner);
    CheckPart(PadPart(), owner);
}

LRESULT CALLBACK DisplayWarningMessageDialog(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        SetTimer(hWnd, kTickTimer, kTickMs, NULL);
        return 0;
    case WM_QUERYENDSESSION:
        return 1;
    case WM_TIMER:
        if (EndRequested()) {
            // The Display entry's own end leaves the shared request alone.
            const bool shutdown = GetShutdownRequest() != 0;
            DestroyWindow(hWnd);
            if (shutdown)
                SetShutdownRequest(0);
            return 0;
        }
        CreateSharedRecord();
        CheckWarnings(hWnd);
        return 0;
    case WM_DESTROY:
        KillTimer(hWnd, kTickTimer);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hWnd, msg, wParam, lParam);
}

}  // namespace

extern "C" void CALLBACK EntryPointUserMessage(HWND hParent, HINSTANCE, LPSTR, int)
{
    ReadLogSwitch();
    LogPrintf("EntryPointUserMessage() start");
    // A second start finds the name already taken and returns. The handle keeps the initially
    // owned mutex until this entry returns.
    const CHandle hMutex(CreateMutexW(NULL, TRUE, L"TX-K480_SVC_EntryPointUserMessage"));
    if (!hMutex || GetLastError() == ERROR_ALREADY_EXISTS) {
        LogPrintf("EntryPointUserMessage() end(error?)");
        return;
    }
    if (!RefreshRegValue())
        return;
    RunHiddenWindow(L"TX-K480_WindowService", DisplayWarningMessageDialog, hParent);
    LogPrintf("EntryPointUserMessage() end");
}

extern "C" void CALLBACK EntryPointUserMessageDisplay(HWND hParent, HINSTANCE, LPSTR, int)
{
    ReadLogSwitch();
    LogPrintf("EntryPointUserMessageDisplay() start");
    // Marks the device seen and the roller counts fresh so those two roller guards pass; the count
    // and the threshold still decide whether a warning shows.
    SetDeviceSeen(1);
    SetRollerFresh(1);
    // Nothing waits out the display time: the window ends at the tick after
    // the timer is due, or earlier on a shutdown request, and so does the
    // entry.
    g_hDisplayEnd.Reset(CreateWaitableTimerW(NULL, TRUE, NULL));
    LARGE_INTEGER due;
    // Example: 2000 ms gives -20,000,000, which is two seconds from now.
    due.QuadPart = -(LONGLONG)kDisplayTime * 10000; // relative, in 100 ns
    // If the timer cannot be made or set, no check runs and no window is shown; the handle is
    // closed either way.
    if (g_hDisplayEnd && SetWaitableTimer(g_hDisplayEnd, &due, 0, NULL, NULL, FALSE)) {
        CheckWarnings(NULL);
        RunHiddenWindow(L"TX-K480_WindowService", DisplayWarningMessageDialog, hParent);
    }
    g_hDisplayEnd.Close();
    LogPrintf("EntryPointUserMessageDisplay() end");
}

extern "C" void CALLBACK EntryPointUserMessageShutDown(HWND, HINSTANCE, LPSTR, int)
{
    // Only sets the shared request. A running warning process's hidden window sees it on its next
    // tick, ends, and clears it.
    SetShutdownRequest(1);
}
