// A thread object goes only once its thread has ended: CWinThread joins,
// and a kept object or a firmware dialog deleted the moment its worker
// signals the end is never read by that thread afterwards.
#include "PoisonHeap.h"

#include "FirmLoadDialog.h"
#include "WinThread.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

const int kRounds = 300;

struct Gate {
    CHandle hRelease{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    CHandle hEntered{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
};

UINT WaitAtGate(LPVOID p)
{
    Gate* gate = static_cast<Gate*>(p);
    SetEvent(gate->hEntered);
    WaitForSingleObject(gate->hRelease, INFINITE);
    return 23;
}

// Signals the end of its work as its last act, as the firmware dialog's
// delay thread sets its flag.
UINT SignalAndReturn(LPVOID p)
{
    InterlockedExchange(static_cast<volatile LONG*>(p), 1);
    return 0;
}

CWinThread* StartKept(AFX_THREADPROC pfn, LPVOID p)
{
    CWinThread* t = AfxBeginThread(pfn, p, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (t) {
        t->m_bAutoDelete = FALSE;
        t->ResumeThread();
    }
    return t;
}

// A handle of its own to the thread, open after the object closed its own.
CHandle Duplicate(HANDLE h)
{
    HANDLE dup = nullptr;
    DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE,
                    0);
    return CHandle(dup);
}

} // namespace

TEST(WinThreadJoin, WaitsUntilTheWorkerHasEndedAndKeepsItsExitCode)
{
    Gate gate;
    CWinThread* t = StartKept(WaitAtGate, &gate);
    ASSERT_NE(nullptr, t);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(gate.hEntered, 10000));
    // Still held at the gate: a short join gives up, the worker runs on.
    EXPECT_FALSE(t->Join(50));
    DWORD code = 0;
    EXPECT_TRUE(t->GetExitCodeThread(&code));
    EXPECT_EQ(STILL_ACTIVE, code);

    SetEvent(gate.hRelease);
    EXPECT_TRUE(t->Join());
    EXPECT_TRUE(t->GetExitCodeThread(&code));
    EXPECT_EQ(23u, code);
    EXPECT_TRUE(t->Join(0));  // ended stays ended
    delete t;
}

TEST(WinThreadJoin, NeverStartedOrNoThreadDoesNotBlock)
{
    CWinThread idle(SignalAndReturn, nullptr);
    EXPECT_TRUE(idle.Join(0));  // no thread at all

    volatile LONG done = 0;
    CWinThread* suspended = AfxBeginThread(SignalAndReturn, (LPVOID)&done, THREAD_PRIORITY_NORMAL, 0,
                                           CREATE_SUSPENDED);
    ASSERT_NE(nullptr, suspended);
    suspended->m_bAutoDelete = FALSE;
    // Created suspended and never resumed: it has not ended and its entry
    // code never touches the object, so deleting it does not wait.
    EXPECT_FALSE(suspended->Join(0));
    delete suspended;
    EXPECT_EQ(0, done);
}

// The pattern of the old firmware dialog: the worker signals, the keeper
// sees the signal and deletes the object at once, while the thread's entry
// code has still to read it. The object must not go before the thread ends.
TEST(WinThreadJoin, KeptObjectDeletedAtTheSignalOutlivesItsThread)
{
    for (int i = 0; i < kRounds; ++i) {
        volatile LONG done = 0;
        CWinThread* t = StartKept(SignalAndReturn, (LPVOID)&done);
        ASSERT_NE(nullptr, t);
        CHandle hThread = Duplicate(t->m_hThread);
        ASSERT_TRUE(hThread.IsValid());
        while (!done)
            std::this_thread::yield();
        delete t;
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hThread, 0)) << "deleted while its thread ran, round " << i;
        if (HasFailure())
            break;
    }
}

// A finished firmware dialog (its restart delay over) deleted at once, many
// times in a row: the delay thread has ended before its object goes, and the
// poisoned heap shows any read of the freed dialog or thread object.
TEST(FirmLoadDialogLife, DeletedRightAfterItsDelayEndedManyTimes)
{
    const size_t freedBefore = PoisonHeapFreedCount();
    for (int i = 0; i < kRounds; ++i) {
        CFirmLoadDialog* pDlg = new CFirmLoadDialog;
        pDlg->SetRestartDelay(0);
        pDlg->StartDelay();
        ASSERT_NE(nullptr, pDlg->GetDelayThread());
        CHandle hThread = Duplicate(pDlg->GetDelayThread()->m_hThread);
        ASSERT_TRUE(hThread.IsValid());
        while (!pDlg->IsDelayDone())
            std::this_thread::yield();
        delete pDlg;
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hThread, 0)) << "delay thread ran on, round " << i;
        if (HasFailure())
            break;
    }
    // The dialogs and their thread objects really went through the heap.
    EXPECT_GE(PoisonHeapFreedCount() - freedBefore, (size_t)(2 * kRounds));
}

// Closing never waits out the restart delay: a dialog deleted ten minutes
// before its delay ends is gone within seconds, its delay thread ended.
TEST(FirmLoadDialogLife, DeletedDuringItsDelayCutsItShort)
{
    CFirmLoadDialog* pDlg = new CFirmLoadDialog;
    pDlg->SetRestartDelay(600000);
    pDlg->StartDelay();
    ASSERT_NE(nullptr, pDlg->GetDelayThread());
    CHandle hThread = Duplicate(pDlg->GetDelayThread()->m_hThread);
    ASSERT_TRUE(hThread.IsValid());
    EXPECT_FALSE(pDlg->IsDelayDone());
    CHandle hDeleted(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    std::thread closer([&] {
        delete pDlg;
        SetEvent(hDeleted);
    });
    const DWORD waited = WaitForSingleObject(hDeleted, 30000);
    EXPECT_EQ(WAIT_OBJECT_0, waited) << "the dialog waited out its restart delay";
    if (waited != WAIT_OBJECT_0)
        closer.detach(); // ends with the process
    else
        closer.join();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hThread, 0));
}

TEST(FirmLoadDialogLife, DeletedBeforeItsDelayEndedWaitsForIt)
{
    CFirmLoadDialog* pDlg = new CFirmLoadDialog;
    pDlg->SetRestartDelay(200);
    pDlg->StartDelay();
    EXPECT_FALSE(pDlg->IsDelayDone());
    delete pDlg;  // joins the delay thread: nothing runs on afterwards
}
