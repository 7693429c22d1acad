// Message boxes of worker threads: shown without owner, found and answered
// by the test driver, closed by an abort.
#include "AfxMessageBox.h"
#include "TestHook.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(WorkerMessageBox, DriverFindsAndAnswersIt)
{
    struct Case {
        UINT type;
        int button;
    } cases[] = {{MB_OK, IDOK}, {MB_OKCANCEL, IDCANCEL}, {MB_YESNO, IDNO}};
    for (const Case& c : cases) {
        int result = 0;
        // Each case shows a box on a worker thread and answers it with a different button, checked
        // against what the worker's call returned.
        std::thread worker([&] { result = AfxWorkerMessageBox("From the worker", "Worker", c.type); });
        UiDriver ui(GetCurrentThreadId(), 10000);
        try {
            HWND box = ui.WaitForMessageBox();
            EXPECT_EQ("From the worker", ui.MessageBoxText(box));
            EXPECT_EQ("Worker", ui.Caption(box));
            EXPECT_EQ(nullptr, GetWindow(box, GW_OWNER));
            // Exactly one worker thread is on record while its box is up.
            EXPECT_EQ(1u, CTestHook::GetWorkerBoxThreads().size());
            ui.AnswerMessageBox(box, c.button);
        } catch (const UiStepFailed& e) {
            ADD_FAILURE() << e.what();
            // Closes the box after a failed step, so the join below does not wait forever.
            CTestHook::AbortAll();
        }
        worker.join();
        // Uninstalled per case; the record of worker threads must be empty afterwards.
        CTestHook::Uninstall();
        EXPECT_EQ(c.button, result);
        EXPECT_TRUE(CTestHook::GetWorkerBoxThreads().empty());
    }
}

TEST(WorkerMessageBox, AbortClosesItAndLaterOnesAreNotShown)
{
    int first = 0;
    std::thread worker([&] { first = AfxWorkerMessageBox("Waiting", nullptr, MB_OK); });
    UiDriver ui(GetCurrentThreadId(), 10000);
    try {
        ui.WaitForMessageBox();
    } catch (const UiStepFailed& e) {
        ADD_FAILURE() << e.what();
    }
    CTestHook::AbortAll();
    worker.join();
    // The aborted box still gave the worker a nonzero result.
    EXPECT_NE(0, first);
    // After the abort a box is not shown at all: the call returns IDABORT at once even on this
    // thread, where nobody would answer it.
    EXPECT_EQ(IDABORT, AfxWorkerMessageBox("Not shown", nullptr, MB_OK));
    CTestHook::Uninstall();
}

} // namespace
