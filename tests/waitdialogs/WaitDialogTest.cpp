// The wait box: its worker thread, its result, the device error it shows
// and the blinking text.
#include "AfxMessageBox.h"
#include "CmdError.h"
#include "OwnedMessageBox.h"
#include "UiDriver.h"
#include "WaitDialog.h"
#include "WinThread.h"
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

// Holds a worker until the test sets hRelease. The event is manual-reset and starts unset, so once
// it is set every later wait returns at once. workerThread records which thread ran the worker,
// and result is the value the worker hands back.
struct Gate {
    CHandle hRelease{::CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    DWORD workerThread = 0;
    int result = 0;
};

// Records its thread id, then blocks on the gate for up to 120 seconds before returning the gate's
// result. This keeps the dialog up while the script pokes at it.
int WaitForGate(void* p)
{
    Gate* g = static_cast<Gate*>(p);
    g->workerThread = ::GetCurrentThreadId();
    ::WaitForSingleObject(g->hRelease, 120000);
    return g->result;
}

// Returns the int that p points at, with no waiting.
int ReturnAtOnce(void* p)
{
    return *static_cast<int*>(p);
}

// Counts CountedError destructions, so a test can check that a thrown error is deleted exactly
// once.
std::atomic<int> g_errorsDeleted{0};

class CountedError : public CCmdError {
public:
    explicit CountedError(const char* text) : CCmdError(text) {}
    ~CountedError() override { ++g_errorsDeleted; }
};

// Throws a heap-allocated error typed as a CCmdError pointer. The test then expects the dialog to
// show its text and delete it once.
int ThrowDeviceError(void*)
{
    throw static_cast<CCmdError*>(new CountedError("Paper jam at the pick roller"));
}

} // namespace

// Run must return the worker's value quickly and also leave it in m_nResult. The values include
// zero and a negative number so that a default result cannot pass for the real one.
TEST(WaitDialog, HandsBackTheResultOfAWorkerThatReturnsAtOnce)
{
    for (int value : {0, 7, -5}) {
        CWaitDialog dlg;
        dlg.SetMessage("Working", FALSE);
        const DWORD start = ::GetTickCount();
        EXPECT_EQ(value, dlg.Run(ReturnAtOnce, &value));
        // The unsigned subtraction still gives the elapsed time if GetTickCount wraps between the
        // two reads.
        EXPECT_LT(::GetTickCount() - start, 10000u) << "value " << value;
        EXPECT_EQ(value, dlg.m_nResult);
        // Once Run has returned, the thread handle is cleared.
        EXPECT_EQ(nullptr, dlg.m_hThread);
    }
}

TEST(WaitDialog, ShowsItsTextAndStaysUntilTheWorkerEnds)
{
    Gate gate;
    gate.result = 42;
    CWaitDialog dlg;
    // The text is set directly on m_strText, not through SetMessage, and it contains a newline.
    dlg.m_strText = "Wait!\nA minute to complete.";
    // RunModalScript runs the first lambda, whose Run blocks modally, and drives the UI from the
    // second lambda. It returns what Run returned.
    INT_PTR r = RunModalScript([&] { return (INT_PTR)dlg.Run(WaitForGate, &gate); },
                               [&](UiDriver& ui) {
                                   HWND h = ui.WaitForAnyDialog();
                                   EXPECT_EQ("Wait!\nA minute to complete.", ui.Text(h, IDC_WAIT_TEXT));
                                   // The mask WS_CAPTION & ~WS_BORDER keeps only the caption bit
                                   // that is not the border bit. A plain border is allowed, but a
                                   // title bar is not.
                                   EXPECT_FALSE(::GetWindowLongPtrA(h, GWL_STYLE) & WS_CAPTION & ~WS_BORDER);
                                   // Nothing the user does ends it.
                                   ui.PressKey(h, VK_RETURN);
                                   ui.PressKey(h, VK_ESCAPE);
                                   ::PostMessageA(h, WM_CLOSE, 0, 0);
                                   // Sync, followed by a 300 ms pause, gives the keys and the
                                   // posted WM_CLOSE time to be handled before the box is checked
                                   // as still shown.
                                   ui.Sync();
                                   Sleep(300);
                                   EXPECT_TRUE(::IsWindow(h) && ::IsWindowVisible(h));
                                   ::SetEvent(gate.hRelease);
                                   // After the gate opens, the worker returns and the box closes
                                   // by itself.
                                   ui.WaitUntilClosed(h);
                               });
    EXPECT_EQ(42, r);
    EXPECT_NE(0u, gate.workerThread);
    // The worker ran on a thread other than the test's own.
    EXPECT_NE(::GetCurrentThreadId(), gate.workerThread);
}

TEST(WaitDialog, ShowsAThrownDeviceErrorOnceAndReturnsMinusOne)
{
    g_errorsDeleted = 0;
    CWaitDialog dlg;
    dlg.SetMessage("Reading", FALSE);
    INT_PTR r = RunModalScript([&] { return (INT_PTR)dlg.Run(ThrowDeviceError, nullptr); },
                               [&](UiDriver& ui) {
                                   // The error box disables it: look for it disabled too.
                                   HWND h = ui.WaitForWindow(
                                       [](HWND w) {
                                           // Message boxes are skipped, and the wait box is
                                           // recognised by its text control.
                                           return !UiDriver::IsMessageBox(w) && ::GetDlgItem(w, IDC_WAIT_TEXT);
                                       },
                                       "the wait box");
                                   HWND box = nullptr;
                                   // The predicate assigns box as it polls, so box holds the found
                                   // window once the wait succeeds.
                                   ASSERT_TRUE(ui.WaitFor([&] { return (box = FindOwnedMessageBox(h)) != nullptr; },
                                                          ui.Timeout()))
                                       << "no message box owned by the wait box";
                                   EXPECT_EQ("Paper jam at the pick roller", ui.MessageBoxText(box));
                                   // The error box uses the application's standard message-box
                                   // caption.
                                   EXPECT_EQ(std::string(AfxGetMessageBoxCaption()), ui.Caption(box));
                                   ui.AnswerMessageBox(box, IDOK);
                                   ui.WaitUntilClosed(h);
                               });
    // A thrown error makes both Run's return value and m_nResult equal to -1.
    EXPECT_EQ(-1, r);
    EXPECT_EQ(-1, dlg.m_nResult);
    // The error object was deleted exactly once, neither leaked nor freed twice.
    EXPECT_EQ(1, g_errorsDeleted.load());
}

// A box that notes, after each tick of its timers, whether its text is blank:
// the blinking is judged by ticks, which a busy machine delays but does not
// reorder.
class CTickNotingWaitDialog : public CWaitDialog {
public:
    std::vector<bool> m_blankAfterBlink;  // UI thread only; read once Run returned
    // The blank state after each TimerWorkerDone tick, with the same threading rule as
    // m_blankAfterBlink.
    std::vector<bool> m_blankAfterPoll;
    // This is atomic because the script thread polls it while the UI thread increments it.
    std::atomic<int> m_nTicks{0};

protected:
    // The base handler runs first, so the recorded state is the one this tick left behind. Every
    // tick is counted, whatever its id, but only the two known timers are recorded.
    void OnTimer(UINT_PTR nIDEvent) override
    {
        CWaitDialog::OnTimer(nIDEvent);
        CString text;
        GetDlgItemText(IDC_WAIT_TEXT, text);
        if (nIDEvent == TimerBlink)
            m_blankAfterBlink.push_back(text.IsEmpty());
        else if (nIDEvent == TimerWorkerDone)
            m_blankAfterPoll.push_back(text.IsEmpty());
        ++m_nTicks;
    }
};

// With blinking on, exactly one of the first four blink ticks leaves the text blank, and the
// pattern then repeats every four ticks. For example, shown, shown, blank, shown continues as
// shown, shown, blank, shown. With blinking off, no blink ticks happen at all, and no poll tick
// leaves the text blank.
TEST(WaitDialog, BlinkingBlanksTheTextOneTickInFour)
{
    for (BOOL blink : {TRUE, FALSE}) {
        SCOPED_TRACE(blink ? "blinking" : "steady");
        Gate gate;
        CTickNotingWaitDialog dlg;
        dlg.SetMessage("Getting CheckSum ...", blink);
        RunModalScript([&] { return (INT_PTR)dlg.Run(WaitForGate, &gate); },
                       [&](UiDriver& ui) {
                           HWND h = ui.WaitForAnyDialog();
                           // Waits for 40 ticks of any timer, giving up after 60 seconds.
                           EXPECT_TRUE(ui.WaitFor([&] { return dlg.m_nTicks >= 40; }, 60000));
                           ::SetEvent(gate.hRelease);
                           ui.WaitUntilClosed(h);
                       },
                       60000);
        if (blink) {
            const std::vector<bool>& b = dlg.m_blankAfterBlink;
            // At least two full periods of four are needed for the repeat check to mean anything.
            ASSERT_GE(b.size(), 8u);
            int first = 0;
            for (int i = 0; i < 4; ++i)
                first += b[i];
            EXPECT_EQ(1, first) << "one blank tick among the first four";
            for (size_t i = 4; i < b.size(); ++i)
                EXPECT_EQ(b[i - 4], b[i]) << "tick " << i;
        } else {
            EXPECT_TRUE(dlg.m_blankAfterBlink.empty());
            ASSERT_FALSE(dlg.m_blankAfterPoll.empty());
            for (bool blank : dlg.m_blankAfterPoll)
                EXPECT_FALSE(blank);
        }
    }
}

// The thread class under the box: a suspended thread runs only when resumed,
// and an exception leaving a worker ends the thread, not the process.
namespace {
// Adds one to the caller's counter and exits with code 17.
UINT Answer(LPVOID p)
{
    *static_cast<int*>(p) += 1;
    return 17;
}
UINT Throws(LPVOID)
{
    throw 5;
}
} // namespace

// Because the thread is created suspended, the worker cannot run before the test has checked the
// priority and the untouched counter.
TEST(WinThread, SuspendedWorkerRunsOnResumeAndKeepsItsExitCode)
{
    int calls = 0;
    CWinThread* t = AfxBeginThread(Answer, &calls, THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(nullptr, t);
    // With auto-delete off, the CWinThread object and its handle outlive the thread. The test can
    // then wait on m_hThread, read the exit code and delete the object itself.
    t->m_bAutoDelete = FALSE;
    EXPECT_EQ(THREAD_PRIORITY_BELOW_NORMAL, t->GetThreadPriority());
    // A thread that had started would have had 50 ms to run, so a counter still at zero shows the
    // thread really was suspended.
    Sleep(50);
    EXPECT_EQ(0, calls);
    t->ResumeThread();
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(t->m_hThread, 5000));
    DWORD code = 0;
    EXPECT_TRUE(t->GetExitCodeThread(&code));
    EXPECT_EQ(17u, code);
    EXPECT_EQ(1, calls);
    delete t;
}

// An int thrown out of the worker ends only that thread, with the exit code
// AFX_THREAD_EXCEPTION_EXIT. The test process carries on.
TEST(WinThread, AnExceptionEndsOnlyTheWorker)
{
    CWinThread* t = AfxBeginThread(Throws, nullptr, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(nullptr, t);
    t->m_bAutoDelete = FALSE;
    t->ResumeThread();
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(t->m_hThread, 5000));
    DWORD code = 0;
    EXPECT_TRUE(t->GetExitCodeThread(&code));
    EXPECT_EQ(AFX_THREAD_EXCEPTION_EXIT, code);
    delete t;
}
