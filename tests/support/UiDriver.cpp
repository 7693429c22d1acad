/*
 * Drives a dialog under test from a second thread, as a person at the screen would. RunModalScript
 * takes a screen mutex shared by every process, installs the test hook, starts the script on its
 * own thread and runs the dialog on the calling thread, then keeps taking messages until the
 * script thread ends. The driver's steps find windows by polling the top-level windows of the
 * user-interface thread and of the worker threads the hook reports. They read controls with timed
 * SendMessageTimeout calls, and act by posting the messages a keyboard or click would, then
 * calling Sync so the input has been handled. A step that cannot be done throws UiStepFailed; the
 * script thread records it and, while the dialog is still open, calls CTestHook::AbortAll and Wake
 * until RunModalScript sets m_uiFinished after ui returns.
 */
#include "UiDriver.h"
#include "CFont.h"
#include "CWnd.h"
#include "HandleOwner.h"
#include "TestHook.h"
#include "TextFit.h"
#include <commctrl.h>
#include <gtest/gtest.h>
#include <atomic>
#include <vector>

namespace {

// Pause between two checks of a polled condition, both in WaitFor and in the script thread's abort
// loop.
const DWORD kPollMs = 10;

std::string Narrow(const wchar_t* w)
{
    if (!w || !*w)
        return std::string();
    // The length -1 makes the conversion count the terminating null, so n includes it; when the
    // conversion fails n is 0 and the one-byte buffer stays empty.
    int n = ::WideCharToMultiByte(CP_ACP, 0, w, -1, nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? (size_t)n : 1, '\0');
    ::WideCharToMultiByte(CP_ACP, 0, w, -1, &s[0], n, nullptr, nullptr);
    // Cuts the converted terminator off the string: for "OK", n is 3 and the three-byte string is
    // resized to 2.
    s.resize(strlen(s.c_str()));
    return s;
}

std::string ClassOf(HWND hWnd)
{
    // Class names longer than 63 characters are cut, which cannot turn a longer name into "#32770"
    // or "Static".
    char cls[64] = "";
    ::GetClassNameA(hWnd, cls, sizeof cls);
    return cls;
}

bool IsDialogClass(HWND hWnd)
{
    // "#32770" is the system's predefined dialog class, which the program's dialogs and message
    // boxes share; IsMessageBox tells the two apart.
    return ClassOf(hWnd) == "#32770";
}

std::string Describe(HWND hWnd)
{
    // snprintf cuts the description at 95 characters, so a long class name shortens the message
    // instead of overflowing.
    char buf[96];
    snprintf(buf, sizeof buf, "window %p (class %s, id %d)", (void*)hWnd, ClassOf(hWnd).c_str(),
             ::GetDlgCtrlID(hWnd));
    return buf;
}

std::vector<HWND> ThreadWindows(DWORD tid)
{
    // EnumThreadWindows lists only the thread's windows that are not children, so controls never
    // appear in this list.
    std::vector<HWND> all;
    ::EnumThreadWindows(
        tid,
        [](HWND h, LPARAM p) -> BOOL {
            ((std::vector<HWND>*)p)->push_back(h);
            return TRUE;
        },
        (LPARAM)&all);
    return all;
}

} // namespace

UiDriver::UiDriver(DWORD uiThreadId, DWORD timeoutMs)
    : m_uiThreadId(uiThreadId), m_timeout(timeoutMs)
{
}

void UiDriver::Fail(const std::string& what) const
{
    throw UiStepFailed(what);
}

bool UiDriver::UiFinished() const
{
    return m_uiFinished != 0;
}

bool UiDriver::WaitFor(const std::function<bool()>& condition, DWORD timeoutMs) const
{
    // Unsigned subtraction keeps the elapsed time right across the wrap of GetTickCount. The
    // condition is tested before the clock, so one that already holds returns true even with a
    // time-out of 0.
    DWORD start = ::GetTickCount();
    for (;;) {
        if (condition())
            return true;
        if (::GetTickCount() - start >= timeoutMs)
            return false;
        ::Sleep(kPollMs);
    }
}

void UiDriver::Sync()
{
    // Two rounds: messages that the handling of the input posted in turn
    // (the characters TranslateMessage makes of a key) are handled too.
    for (int round = 0; round < 2; ++round) {
        // A round that times out throws, so no later step acts while input is still queued.
        if (!CTestHook::Sync(m_timeout))
            Fail("the user-interface thread did not take its messages within the time-out");
    }
}

bool UiDriver::IsMessageBox(HWND hWnd)
{
    // A message box is a dialog-class window with no permanent CWnd attached whose control 0xFFFF,
    // the one MessageBoxText reads, is a Static.
    if (!IsDialogClass(hWnd) || CWnd::FromHandlePermanent(hWnd))
        return false;
    HWND hText = ::GetDlgItem(hWnd, 0xFFFF);
    return hText && ClassOf(hText) == "Static";
}

HWND UiDriver::WaitForWindow(const std::function<bool(HWND)>& match, const std::string& what)
{
    HWND found = nullptr;
    bool ok = WaitFor(
        [&] {
            // The list is rebuilt on every poll, so windows created since the last poll are found,
            // including those of worker threads that have just started.
            std::vector<HWND> windows = ThreadWindows(m_uiThreadId);
            for (DWORD tid : CTestHook::GetWorkerBoxThreads()) {
                std::vector<HWND> more = ThreadWindows(tid);
                windows.insert(windows.end(), more.begin(), more.end());
            }
            for (HWND h : windows) {
                if (::IsWindowVisible(h) && match(h)) {
                    found = h;
                    return true;
                }
            }
            // Stops the wait early once the dialog has returned; the caller then fails at once
            // instead of waiting out the whole time-out.
            return UiFinished();
        },
        m_timeout);
    // found is null either because the poll timed out (ok false) or because UiFinished ended it
    // (ok true); the message tells which.
    if (!found)
        Fail(ok ? what + ": the dialog had already returned" : what + ": not shown within the time-out");
    return found;
}

HWND UiDriver::WaitForDialog(const std::string& caption)
{
    return WaitForWindow(
        [&](HWND h) {
            // Requiring an enabled window skips a dialog that is disabled beneath its own modal
            // child, which may carry the same caption.
            return IsDialogClass(h) && ::IsWindowEnabled(h) && !IsMessageBox(h) && Caption(h) == caption;
        },
        "dialog \"" + caption + "\"");
}

HWND UiDriver::WaitForSheet(const std::string& captionPart)
{
    return WaitForWindow(
        [&](HWND h) {
            // A non-null current page is what tells a property sheet apart from a plain dialog
            // whose caption also contains captionPart.
            return IsDialogClass(h) && ::IsWindowEnabled(h) && !IsMessageBox(h) &&
                   Caption(h).find(captionPart) != std::string::npos &&
                   ::SendMessageA(h, PSM_GETCURRENTPAGEHWND, 0, 0) != 0;
        },
        "property sheet \"" + captionPart + "\"");
}

HWND UiDriver::ActivePage(HWND hSheet)
{
    DWORD_PTR r = 0;
    // A sheet that does not answer in time is reported as having no active page, like a sheet
    // without one.
    if (!::SendMessageTimeoutA(hSheet, PSM_GETCURRENTPAGEHWND, 0, 0, SMTO_NORMAL, m_timeout, &r))
        return nullptr;
    return (HWND)r;
}

int UiDriver::ActivePageIndex(HWND hSheet)
{
    HWND hPage = ActivePage(hSheet);
    if (!hPage)
        return -1;
    DWORD_PTR r = 0;
    if (!::SendMessageTimeoutA(hSheet, PSM_HWNDTOINDEX, (WPARAM)hPage, 0, SMTO_NORMAL, m_timeout, &r))
        return -1;
    // PSM_HWNDTOINDEX gives -1 for a page it does not know, which the cast keeps as -1.
    return (int)(INT_PTR)r;
}

HWND UiDriver::WaitForActivePage(HWND hSheet, int index)
{
    // The failure message reads the index again, so it shows the page that was active when the
    // time-out ran out.
    if (!WaitFor([&] { return ActivePageIndex(hSheet) == index; }, m_timeout))
        Fail("page " + std::to_string(index) + " not active in " + Describe(hSheet) + " (active: " +
             std::to_string(ActivePageIndex(hSheet)) + ")");
    return ActivePage(hSheet);
}

HWND UiDriver::WaitForAnyDialog()
{
    return WaitForWindow(
        [&](HWND h) { return IsDialogClass(h) && ::IsWindowEnabled(h) && !IsMessageBox(h); },
        "a dialog");
}

HWND UiDriver::WaitForMessageBox()
{
    return WaitForWindow([&](HWND h) { return ::IsWindowEnabled(h) && IsMessageBox(h); },
                         "a message box");
}

void UiDriver::WaitUntilClosed(HWND hWnd)
{
    // A hidden window counts as closed; a window that is hidden and later shown again passes here.
    if (!WaitFor([&] { return !::IsWindow(hWnd) || !::IsWindowVisible(hWnd); }, m_timeout))
        Fail(Describe(hWnd) + " still open after the time-out");
}

HWND UiDriver::Control(HWND hDlg, int id)
{
    HWND h = ::GetDlgItem(hDlg, id);
    if (!h)
        Fail("no control " + std::to_string(id) + " in " + Describe(hDlg));
    return h;
}

HWND UiDriver::FindControlByText(HWND hDlg, const std::string& text)
{
    // Only direct children are searched, in z-order, and the first match wins; a control inside a
    // group of child windows is not found. Fail never returns, so the loop needs no return after
    // it.
    for (HWND h = ::GetWindow(hDlg, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        std::string t = Text(h);
        if (t == text || WithoutPrefixMarks(t) == text)
            return h;
    }
    Fail("no control with the text \"" + text + "\" in " + Describe(hDlg));
}

LRESULT UiDriver::Send(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, const char* what) const
{
    DWORD_PTR result = 0;
    // The time-out turns a hung user-interface thread into a failed step rather than blocking the
    // script thread for good.
    if (!::SendMessageTimeoutA(hWnd, message, wParam, lParam, SMTO_NORMAL, m_timeout, &result))
        Fail(std::string(what) + ": " + Describe(hWnd) + " did not answer");
    return (LRESULT)result;
}

void UiDriver::Post(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, const char* what) const
{
    if (!::PostMessageA(hWnd, message, wParam, lParam))
        Fail(std::string(what) + ": cannot post to " + Describe(hWnd));
}

std::string UiDriver::Text(HWND hWnd)
{
    LRESULT n = Send(hWnd, WM_GETTEXTLENGTH, 0, 0, "reading a text");
    // One byte more than the length leaves room for the terminator; a negative length gives an
    // empty buffer of one byte.
    std::vector<char> buf((size_t)(n > 0 ? n : 0) + 1, '\0');
    LRESULT got = Send(hWnd, WM_GETTEXT, buf.size(), (LPARAM)buf.data(), "reading a text");
    // A count that is negative or fills the whole buffer (the text grew between the two sends) is
    // taken as an empty text.
    return std::string(buf.data(), (size_t)(got > 0 && (size_t)got < buf.size() ? got : 0));
}

std::string UiDriver::Caption(HWND hWnd) const
{
    // Read without a message, so that a busy thread does not block the
    // search for its windows.
    wchar_t buf[512] = L"";
    ::InternalGetWindowText(hWnd, buf, 512);
    return Narrow(buf);
}

bool UiDriver::IsChecked(HWND hDlg, int id)
{
    return Send(Control(hDlg, id), BM_GETCHECK, 0, 0, "reading a check box") == BST_CHECKED;
}

int UiDriver::ComboSelection(HWND hDlg, int id)
{
    return (int)Send(Control(hDlg, id), CB_GETCURSEL, 0, 0, "reading a combo box");
}

std::string UiDriver::ComboSelectionText(HWND hDlg, int id)
{
    HWND h = Control(hDlg, id);
    int sel = (int)Send(h, CB_GETCURSEL, 0, 0, "reading a combo box");
    // CB_ERR, which is negative, means nothing is selected.
    if (sel < 0)
        return std::string();
    LRESULT n = Send(h, CB_GETLBTEXTLEN, (WPARAM)sel, 0, "reading a combo box");
    std::vector<char> buf((size_t)(n > 0 ? n : 0) + 1, '\0');
    Send(h, CB_GETLBTEXT, (WPARAM)sel, (LPARAM)buf.data(), "reading a combo box");
    return buf.data();
}

std::vector<std::string> UiDriver::ComboItems(HWND hDlg, int id)
{
    HWND h = Control(hDlg, id);
    std::vector<std::string> items;
    const int n = (int)Send(h, CB_GETCOUNT, 0, 0, "reading a combo box");
    for (int i = 0; i < n; ++i) {
        LRESULT length = Send(h, CB_GETLBTEXTLEN, (WPARAM)i, 0, "reading a combo box");
        std::vector<char> buf((size_t)(length > 0 ? length : 0) + 1, '\0');
        Send(h, CB_GETLBTEXT, (WPARAM)i, (LPARAM)buf.data(), "reading a combo box");
        items.push_back(buf.data());
    }
    return items;
}

std::string UiDriver::ListItemText(HWND hDlg, int id, int item, int subItem)
{
    char buf[1024] = "";
    LVITEMA lvi{};
    lvi.iSubItem = subItem;
    lvi.pszText = buf;
    // Texts longer than the 1023 characters that fit are cut by the list view; the buffer lives in
    // the script thread's memory, which the list view can reach because the process is the same.
    lvi.cchTextMax = (int)sizeof buf;
    Send(Control(hDlg, id), LVM_GETITEMTEXTA, (WPARAM)item, (LPARAM)&lvi, "reading a list");
    return buf;
}

int UiDriver::ListItemCount(HWND hDlg, int id)
{
    return (int)Send(Control(hDlg, id), LVM_GETITEMCOUNT, 0, 0, "reading a list");
}

HWND UiDriver::Focus() const
{
    GUITHREADINFO gti{};
    gti.cbSize = sizeof gti;
    // Asks the user-interface thread for its focus rather than the calling thread, since the
    // script thread owns no windows.
    return ::GetGUIThreadInfo(m_uiThreadId, &gti) ? gti.hwndFocus : nullptr;
}

void UiDriver::RequireUsable(HWND hWnd, const std::string& what) const
{
    if (!::IsWindow(hWnd))
        Fail(what + ": the window is gone");
    if (!::IsWindowVisible(hWnd))
        Fail(what + ": " + Describe(hWnd) + " is hidden");
    // A control of a disabled dialog (the owner of a modal one) cannot be
    // used either.
    for (HWND h = hWnd; h; h = (::GetWindowLongPtrA(h, GWL_STYLE) & WS_CHILD) ? ::GetParent(h) : nullptr) {
        if (!::IsWindowEnabled(h))
            Fail(what + ": " + Describe(h) + " is disabled");
    }
}

void UiDriver::SetText(HWND hDlg, int id, const std::string& text)
{
    Send(Control(hDlg, id), WM_SETTEXT, 0, (LPARAM)text.c_str(), "setting a text");
}

void UiDriver::Type(HWND hDlg, int id, const std::string& text)
{
    HWND hCtrl = Control(hDlg, id);
    RequireUsable(hCtrl, "typing");
    // Posted to the dialog before the characters, so the focus and the whole-text selection are in
    // place when they arrive; lParam TRUE marks wParam as a window handle.
    Post(hDlg, WM_NEXTDLGCTL, (WPARAM)hCtrl, TRUE, "typing");
    if (text.empty())
        Post(hCtrl, WM_CHAR, VK_BACK, 1, "typing"); // clears the selected text
    for (size_t i = 0; i < text.size(); ++i) {
        BYTE c = (BYTE)text[i];
        // A lead byte in the last position has no trail byte and goes out as a single posted
        // character.
        if (::IsDBCSLeadByte(c) && i + 1 < text.size()) {
            // A double-byte character comes composed from the input method,
            // its two bytes sent together; a posted lone lead byte would be
            // taken for a character of its own. What was typed before it
            // is handled first.
            Sync();
            // The lead byte waits in the sending thread for its trail byte
            // (so this send reports nothing); the pair goes with the trail.
            DWORD_PTR ignored = 0;
            ::SendMessageTimeoutA(hCtrl, WM_CHAR, c, 1, SMTO_NORMAL, m_timeout, &ignored);
            // ++i consumes the trail byte, so the loop goes on after the pair.
            Send(hCtrl, WM_CHAR, (BYTE)text[++i], 1, "typing");
        } else {
            Post(hCtrl, WM_CHAR, c, 1, "typing");
        }
    }
    Sync();
}

void UiDriver::Click(HWND hButton)
{
    RequireUsable(hButton, "clicking");
    Post(hButton, BM_CLICK, 0, 0, "clicking");
    // A worker's message box: its own modal loop takes the click.
    if (::GetWindowThreadProcessId(hButton, nullptr) == m_uiThreadId)
        Sync();
}

void UiDriver::SetCheck(HWND hDlg, int id, bool checked)
{
    // Clicks at most once and then checks again; a box whose click leads to another state, such as
    // a three-state one, fails here.
    if (IsChecked(hDlg, id) != checked)
        Click(hDlg, id);
    if (IsChecked(hDlg, id) != checked)
        Fail("check box " + std::to_string(id) + " did not change");
}

void UiDriver::SelectComboItem(HWND hDlg, int id, const std::string& text)
{
    HWND hCombo = Control(hDlg, id);
    // Index -1 searches the whole list from the start; CB_FINDSTRINGEXACT ignores case, so "ok"
    // finds "OK".
    int index = (int)Send(hCombo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text.c_str(), "finding an item");
    if (index < 0)
        Fail("combo box " + std::to_string(id) + " has no item \"" + text + "\"");
    SelectComboItem(hDlg, id, index);
}

void UiDriver::SelectComboItem(HWND hDlg, int id, int index)
{
    HWND hCombo = Control(hDlg, id);
    RequireUsable(hCombo, "selecting");
    // CB_SETCURSEL returns the new index or CB_ERR; index -1 clears the selection and returns -1,
    // so it passes the comparison.
    if (Send(hCombo, CB_SETCURSEL, (WPARAM)index, 0, "selecting") != index)
        Fail("combo box " + std::to_string(id) + " has no item " + std::to_string(index));
    // CB_SETCURSEL notifies nobody, so the notification a pick from the list would send is posted
    // to the parent by hand.
    Post(::GetParent(hCombo), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)hCombo, "selecting");
    Sync();
}

void UiDriver::PressKey(UINT vk)
{
    HWND hFocus = Focus();
    if (!hFocus)
        Fail("pressing a key: no window has the focus");
    PressKey(hFocus, vk);
}

void UiDriver::PressKey(HWND hTarget, UINT vk)
{
    // The scan code goes into bits 16 to 23 and the repeat count 1 into the low word; the release
    // adds 0xC0000000, the previous-state and transition bits.
    LPARAM scan = (LPARAM)::MapVirtualKeyA(vk, MAPVK_VK_TO_VSC) << 16;
    Post(hTarget, WM_KEYDOWN, vk, scan | 1, "pressing a key");
    // The key going down may already have closed the window (Escape, Enter):
    // then its release has nowhere to go, as with a real keyboard.
    if (!::PostMessageA(hTarget, WM_KEYUP, vk, scan | 1 | (LPARAM)0xC0000000u) && ::IsWindow(hTarget))
        Fail("pressing a key: cannot post the release to " + Describe(hTarget));
    Sync();
}

std::string UiDriver::MessageBoxText(HWND hBox)
{
    return Text(Control(hBox, 0xFFFF));
}

void UiDriver::AnswerMessageBox(HWND hBox, int idButton)
{
    HWND hButton = ::GetDlgItem(hBox, idButton);
    if (!hButton)
        Fail("the message box \"" + MessageBoxText(hBox) + "\" has no button " + std::to_string(idButton));
    Click(hButton);
    WaitUntilClosed(hBox);
}

std::string UiDriver::AnswerNextMessageBox(int idButton)
{
    HWND hBox = WaitForMessageBox();
    std::string text = MessageBoxText(hBox);
    AnswerMessageBox(hBox, idButton);
    return text;
}

namespace {

// Lives on RunModalScript's stack; the script thread writes failure, which is read only after that
// thread has ended.
struct ScriptRun {
    UiDriver* pDriver;
    const std::function<void(UiDriver&)>* pScript;
    std::string failure;
};

DWORD WINAPI ScriptThread(void* pv)
{
    ScriptRun& run = *(ScriptRun*)pv;
    UiDriver& ui = *run.pDriver;
    try {
        (*run.pScript)(ui);
    } catch (const UiStepFailed& e) {
        run.failure = e.what();
    } catch (const std::exception& e) {
        run.failure = std::string("the script threw: ") + e.what();
    } catch (...) {
        run.failure = "the script threw an exception";
    }
    // Only a clean script waits for the dialog to close on its own; after a failure the dialog is
    // aborted at once.
    if (run.failure.empty() && !::testing::Test::HasFatalFailure() &&
        !ui.WaitFor([&] { return ui.UiFinished(); }, ui.Timeout()))
        run.failure = "the dialog was still open when the script had ended";
    // Without aborting, ui() in RunModalScript would never return and the test would hang; the
    // loop ends only when ui has returned.
    if (!ui.UiFinished()) {
        CTestHook::AbortAll();
        while (!ui.UiFinished()) {
            CTestHook::Wake();
            ::Sleep(kPollMs);
        }
    }
    return 0;
}

// One person at one screen: scripts of all test programs that share the
// wine server take turns, since the keyboard focus is the display's.
class ScreenLock {
public:
    // The name makes the mutex one for every process of the session; kScreenWaitMs bounds the wait
    // at two minutes.
    ScreenLock() : m_h(::CreateMutexA(nullptr, FALSE, "TxUiDriver.Screen"))
    {
        DWORD r = m_h.IsValid() ? ::WaitForSingleObject(m_h, kScreenWaitMs) : WAIT_FAILED;
        // An abandoned mutex also belongs to this waiter: its earlier owner ended without
        // releasing it.
        m_bOwned = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
    }
    ~ScreenLock()
    {
        if (m_bOwned)
            ::ReleaseMutex(m_h);
    }
    ScreenLock(const ScreenLock&) = delete;
    ScreenLock& operator=(const ScreenLock&) = delete;
    bool Owned() const { return m_bOwned; }

private:
    static const DWORD kScreenWaitMs = 120000;
    CHandle m_h;
    bool m_bOwned = false;
};

} // namespace

INT_PTR RunModalScript(const std::function<INT_PTR()>& ui,
                       const std::function<void(UiDriver&)>& script, DWORD timeoutMs)
{
    ScreenLock screen;
    if (!screen.Owned()) {
        ADD_FAILURE() << "another test kept the screen for too long";
        return -1;
    }
    if (!CTestHook::Install()) {
        ADD_FAILURE() << "the test hook could not be installed";
        return -1;
    }
    // The pointer goes to the screen's last pixel, where no dialog lies.
    // Over a window it makes every window appearing or moving beneath it
    // send the window thread WM_SETCURSOR; this wine (8.0) can then hang
    // that thread's cursor update for good while a worker thread creates
    // its message box (both threads seen stuck in win32u). Nothing under
    // test depends on where the pointer is: scripts post their input.
    ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
    // The calling thread, which runs ui below, is the user-interface thread the driver talks to.
    UiDriver driver(::GetCurrentThreadId(), timeoutMs);
    ScriptRun run{&driver, &script, std::string()};
    CHandle hThread(::CreateThread(nullptr, 0, ScriptThread, &run, 0, nullptr));
    if (!hThread.IsValid()) {
        CTestHook::Uninstall();
        ADD_FAILURE() << "the script thread could not be started";
        return -1;
    }
    // m_uiFinished is set only after this returns, which is what ends the waits of WaitForWindow
    // and the script thread's abort loop.
    INT_PTR result = ui();
    ::InterlockedExchange(&driver.m_uiFinished, 1);
    // Keep taking messages while the script finishes: it may still sync.
    for (;;) {
        const HANDLE hWait = hThread;
        // WAIT_OBJECT_0 means the script thread has ended and WAIT_OBJECT_0 + 1 that messages are
        // waiting; anything else also ends the loop.
        DWORD r = ::MsgWaitForMultipleObjects(1, &hWait, FALSE, INFINITE, QS_ALLINPUT);
        if (r != WAIT_OBJECT_0 + 1)
            break;
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    hThread.Close();
    CTestHook::Uninstall();
    // The failure is added on the test's own thread, after the script thread has ended and the
    // hook is removed.
    if (!run.failure.empty())
        ADD_FAILURE() << "UI script: " << run.failure;
    return result;
}

int WindowFontPointSize(HWND hWnd)
{
    DWORD_PTR hFont = 0;
    ::SendMessageTimeoutA(hWnd, WM_GETFONT, 0, 0, SMTO_NORMAL, 5000, &hFont);
    // A control that does not answer in five seconds leaves hFont at 0, which is handed on as a
    // null font.
    return AfxGetFontPointSize((HFONT)hFont);
}

std::string WindowFontFace(HWND hWnd)
{
    DWORD_PTR hFont = 0;
    ::SendMessageTimeoutA(hWnd, WM_GETFONT, 0, 0, SMTO_NORMAL, 5000, &hFont);
    LOGFONTA lf{};
    // A window with no font of its own (the system font, null handle) gives an empty face.
    if (!hFont || !::GetObjectA((HFONT)hFont, sizeof lf, &lf))
        return std::string();
    return lf.lfFaceName;
}

HWND FindOwnedMessageBox(HWND hOwner)
{
    struct Search {
        HWND owner;
        HWND found;
    } s = {hOwner, nullptr};
    ::EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            Search* s = reinterpret_cast<Search*>(p);
            // EnumWindows walks every top-level window of the desktop, so a box of any thread is
            // found; the first match stops the walk.
            if (::GetWindow(h, GW_OWNER) == s->owner && ::IsWindowVisible(h) && UiDriver::IsMessageBox(h)) {
                s->found = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}
