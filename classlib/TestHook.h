#pragma once
// Test hook: lets a test drive the real windows of a user-interface thread
// from a script running on another thread, as a person would (see
// tests/support/UiDriver.h). Nothing of it is active until a test installs
// it; the shipped programs never do.
#include <windows.h>

#include <vector>

class CTestHook {
public:
    // On the user-interface thread: watch that thread's message retrieval.
    // FALSE when a hook is installed already or the system refused it.
    static BOOL Install();
    // On the same thread; also ends an abort.
    static void Uninstall();
    static DWORD GetThreadId();

    // Script side: TRUE once the user-interface thread has taken from its
    // queue every message posted to it (to its windows or to the thread)
    // before the call, so that posted input has been handled, or the modal
    // loop that the input opened is running. FALSE on time-out, when the
    // thread stopped pumping messages.
    static BOOL Sync(DWORD dwTimeout);

    // Script side: from now until Uninstall the user-interface thread ends
    // every modal dialog and message box it shows with IDABORT, each time it
    // takes a message (Wake makes it take one). A failed script uses it so
    // that its test ends instead of hanging.
    static void AbortAll();
    static BOOL IsAborting();
    // Also closes, during an abort, the worker boxes open by then.
    static void Wake();

    // Message boxes of other threads (AfxWorkerMessageBox): the threads
    // showing one now, for the script to find them. Always active; an abort
    // closes them too.
    static void EnterWorkerBox();
    static void LeaveWorkerBox();
    static std::vector<DWORD> GetWorkerBoxThreads();
};
