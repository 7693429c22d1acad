// The three ways a worker is started and left to delete its own thread
// object (AfxBeginThread without CREATE_SUSPENDED, the wait box, the scan
// box), many times over: once a thread may run, its starter writes nothing
// into the object, which the thread may already have deleted. The poisoning
// heap (PoisonHeap.cpp) finds any such write.
#include "PoisonHeap.h"
#include "SenseCodes.h"

#include "DeviceDialogFixture.h"
#include "ScanningDlg.h"
#include "WaitDialog.h"
#include "WinThread.h"

#include <gtest/gtest.h>

namespace {

const int kStartRounds = 3000;
const int kBoxRounds = 40;

UINT CountAndReturn(LPVOID p)
{
    InterlockedIncrement(static_cast<volatile LONG*>(p));
    return 0;
}

int ReturnSeven(void*)
{
    return 7;
}

// Waits, with a limit of seconds, until cond holds.
template <class F>
bool WaitUntil(F cond, DWORD timeoutMs = 60000)
{
    const DWORD start = GetTickCount();
    while (!cond()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(1);
    }
    return true;
}

} // namespace

TEST(PoisonHeap, FindsAWriteIntoAFreedBlock)
{
    const size_t before = PoisonHeapWrittenAfterFree();
    LONG* block = new LONG[8];
    // Through a volatile copy: the compiler must not see the dangling use.
    volatile LONG* volatile dangling = block;
    delete[] block;
    EXPECT_EQ(before, PoisonHeapWrittenAfterFree());
    InterlockedExchange(dangling + 3, 1);
    EXPECT_EQ(before + 1, PoisonHeapWrittenAfterFree());
    // Poisoned again, so that the later counts start clean.
    memset((void*)(dangling + 3), PoisonByte, sizeof(LONG));
    EXPECT_EQ(before, PoisonHeapWrittenAfterFree());
}

// A thread that preempts its starter the moment it may run, ends at once
// and deletes its object: the starter's last write would land in the freed
// object. Half of them run above their starter's priority, which lets them
// go first where the system honours it.
TEST(ThreadStartPaths, AfxBeginThreadRunningAtOnceManyTimes)
{
    const size_t written = PoisonHeapWrittenAfterFree();
    const size_t freedBefore = PoisonHeapFreedCount();
    volatile LONG ran = 0;
    for (int i = 0; i < kStartRounds; ++i) {
        const int nPriority = (i % 2) ? THREAD_PRIORITY_TIME_CRITICAL : THREAD_PRIORITY_NORMAL;
        ASSERT_NE(nullptr, AfxBeginThread(CountAndReturn, (LPVOID)&ran, nPriority)) << "round " << i;
    }
    ASSERT_TRUE(WaitUntil([&] { return ran == kStartRounds; })) << ran << " of " << kStartRounds << " ran";
    // Each thread deletes its object after its worker returned.
    ASSERT_TRUE(WaitUntil([&] { return PoisonHeapFreedCount() - freedBefore >= (size_t)kStartRounds; }));
    EXPECT_EQ(written, PoisonHeapWrittenAfterFree()) << "a freed thread object was written";
}

TEST(ThreadStartPaths, WaitBoxesWhoseWorkersEndAtOnce)
{
    const size_t written = PoisonHeapWrittenAfterFree();
    for (int i = 0; i < kBoxRounds; ++i) {
        CWaitDialog dlg;
        dlg.SetMessage("Working", FALSE);
        ASSERT_EQ(7, dlg.Run(ReturnSeven, nullptr)) << "round " << i;
    }
    EXPECT_EQ(written, PoisonHeapWrittenAfterFree()) << "a freed thread object was written";
}

class ScanBoxLife : public DeviceDialogTest {};

TEST_F(ScanBoxLife, ScanBoxesWhoseWorkersFailAtOnce)
{
    const size_t written = PoisonHeapWrittenAfterFree();
    // Every command fails: the worker ends right after it started.
    emu.InjectSense(EMU_ANY_OPCODE, SENSE_NOT_READY, 1000000);
    for (int i = 0; i < kBoxRounds; ++i) {
        CScanningDlg dlg;
        dlg.m_strFileName = "threadlife.bmp";
        INT_PTR r = RunTranslatedDialog(
            dlg, CScanningDlg::IDD,
            [&](UiDriver& ui) {
                HWND h = ui.WaitForDialog("Scanning...");
                HWND close = ui.Control(h, IDC_SCANNING_CLOSE);
                ASSERT_TRUE(ui.WaitFor([&] { return ui.IsEnabled(close); }, 60000));
                ui.Click(h, IDC_SCANNING_CLOSE);
            },
            60000);
        ASSERT_EQ(IDOK, r) << "round " << i;
    }
    emu.ClearFaults();
    EXPECT_EQ(written, PoisonHeapWrittenAfterFree()) << "a freed thread object was written";
}
