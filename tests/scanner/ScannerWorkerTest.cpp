// The class library's joinable worker: a stop request ends its pauses at
// once, a stop while its device commands fail leaves the device free, and a
// start the system refuses leaves nothing behind.
#include "ScannerFixture.h"

#include "CmdError.h"
#include "Worker.h"

#include <atomic>

namespace {

const BYTE kSensorStatusCode = 0x52;

struct PausingJob {
    CWorker worker;
    CHandle hPausing{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<int> wakes{0};
    std::atomic<int> timeouts{0};
    CWorker::WaitResult last = CWorker::TimedOut;
};

// Pauses ten minutes at a time until it is stopped; counts its wakes.
UINT PauseLong(LPVOID p)
{
    PausingJob* job = static_cast<PausingJob*>(p);
    for (;;) {
        SetEvent(job->hPausing);
        job->last = job->worker.Wait(10 * 60 * 1000);
        if (job->last == CWorker::StopRequested)
            return 0;
        if (job->last == CWorker::Woken)
            ++job->wakes;
        else
            ++job->timeouts;
    }
}

struct FailingCommands {
    CWorker worker;
    CScanner* scanner = nullptr;
    std::atomic<int> failures{0};
    std::atomic<int> successes{0};
};

// Reads the sensor status over and over until it is stopped.
UINT ReadStatusUntilStopped(LPVOID p)
{
    FailingCommands* job = static_cast<FailingCommands*>(p);
    while (job->worker.Wait(0) != CWorker::StopRequested) {
        try {
            CByteArray data;
            job->scanner->CmdReadSensorStatus(data);
            ++job->successes;
        } catch (CCmdError* e) {
            CCmdErrorPtr dropped(e);
            ++job->failures;
        }
    }
    return 0;
}

UINT ReturnAtOnce(LPVOID)
{
    return 0;
}

} // namespace

TEST(Worker, AStopRequestEndsALongPauseAtOnceAndAWakeEndsOne)
{
    PausingJob job;
    ASSERT_TRUE(job.worker.Start(PauseLong, &job));
    EXPECT_TRUE(job.worker.IsRunning());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(job.hPausing, 30000));

    // A wake ends one pause; the worker pauses again.
    ResetEvent(job.hPausing);
    job.worker.Wake();
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(job.hPausing, 30000));
    EXPECT_EQ(1, job.wakes.load());
    EXPECT_FALSE(job.worker.HasEnded());

    // Stopped in the middle of a ten-minute pause: the stop returns long
    // before the pause would end (the test's limit is far below it).
    EXPECT_TRUE(job.worker.Stop());
    EXPECT_FALSE(job.worker.IsRunning());
    EXPECT_EQ(CWorker::StopRequested, job.last);
    EXPECT_EQ(0, job.timeouts.load());
    EXPECT_TRUE(job.worker.HasEnded());
    EXPECT_TRUE(job.worker.Stop());  // nothing left to stop

    // Stopped, it starts again.
    ResetEvent(job.hPausing);
    ASSERT_TRUE(job.worker.Start(PauseLong, &job));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(job.hPausing, 30000));
    EXPECT_TRUE(job.worker.Stop());
}

TEST(Worker, AStartTheSystemRefusesLeavesNothingAndTheNextStartRuns)
{
    PausingJob job;
    AfxFailNextThreadStarts(1);
    EXPECT_FALSE(job.worker.Start(PauseLong, &job));
    EXPECT_FALSE(job.worker.IsRunning());
    EXPECT_TRUE(job.worker.HasEnded());
    EXPECT_FALSE(job.worker.IsStopRequested());
    EXPECT_TRUE(job.worker.Stop());
    job.worker.Wake();  // harmless without a worker
    EXPECT_NE(WAIT_OBJECT_0, WaitForSingleObject(job.hPausing, 0)) << "the refused worker ran";

    ASSERT_TRUE(job.worker.Start(PauseLong, &job));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(job.hPausing, 30000));
    EXPECT_FALSE(job.worker.Start(PauseLong, &job)) << "a second worker beside the running one";
    EXPECT_TRUE(job.worker.Stop());
    EXPECT_FALSE(job.worker.Start(nullptr, &job));
    EXPECT_FALSE(job.worker.IsRunning());
}

TEST(Worker, AWorkerThatEndedByItselfIsStoppedWithoutWaiting)
{
    CWorker worker;
    ASSERT_TRUE(worker.Start(ReturnAtOnce, nullptr));
    EXPECT_TRUE(worker.Stop(30000));
    EXPECT_FALSE(worker.IsRunning());
}

TEST_F(ScannerTest, AWorkerStoppedWhileItsDeviceCommandsFailEndsAndLeavesTheDeviceFree)
{
    FailingCommands job;
    job.scanner = scanner.get();
    emu.InjectSense(EMU_VENDOR_COMMAND(kSensorStatusCode), 0x04, 0x44, 0x00, 1000000);
    ASSERT_TRUE(job.worker.Start(ReadStatusUntilStopped, &job));
    const DWORD start = GetTickCount();
    while (job.failures < 3 && GetTickCount() - start < 30000)
        Sleep(1);
    ASSERT_GE(job.failures.load(), 3) << "the worker's commands did not fail";
    EXPECT_TRUE(job.worker.Stop(30000)) << "the worker did not end on the stop request";
    EXPECT_FALSE(job.worker.IsRunning());
    EXPECT_EQ(0, job.successes.load());

    // Nothing holds the device lock or the transport: the next command from
    // another thread goes through.
    emu.ClearFaults();
    CByteArray data;
    EXPECT_NO_THROW(scanner->CmdReadSensorStatus(data));
    EXPECT_GE(data.GetSize(), 4);
}
