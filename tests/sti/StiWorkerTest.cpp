// The worker thread and the instance's life, without a device.
#include "EmuControl.h"
#include "HandleOwner.h"
#include "StiInstance.h"

#include <gtest/gtest.h>

namespace {

TEST(StiWorker, StoppedWorkerRefusesRequestsAtOnce)
{
    CStiWorker worker;
    tagSTIREQUEST r = {};
    r.dwKind = STIREQ_GET_DEVICE_LIST;
    // Execute on a worker whose thread never started answers E_FAIL instead of waiting.
    EXPECT_EQ(E_FAIL, worker.Execute(r));  // never started

    ASSERT_TRUE(worker.Start());
    // Start on a running worker still reports success.
    EXPECT_TRUE(worker.Start());  // already running
    worker.Stop();
    EXPECT_FALSE(worker.IsRunning());
    DWORD t0 = GetTickCount();
    EXPECT_EQ(E_FAIL, worker.Execute(r));
    // After Stop, Execute must answer within 10 seconds rather than wait on the stopped thread;
    // the unsigned tick subtraction stays correct across a counter wrap.
    EXPECT_LT(GetTickCount() - t0, 10000u);
}

TEST(StiWorker, RequestsAnswerTheirResultCodes)
{
    CStiWorker worker;
    ASSERT_TRUE(worker.Start());
    struct Case {
        DWORD kind;
        HRESULT expected;
    };
    // No IStillImageW yet: kinds 1 to 4 cannot run; no device: 11 to 14.
    for (const Case& c : {Case{1, E_FAIL}, Case{2, E_FAIL}, Case{4, E_FAIL}, Case{11, E_FAIL}, Case{12, E_FAIL},
                          Case{13, E_FAIL}, Case{14, E_FAIL}, Case{3, E_FAIL}, Case{99, E_FAIL}}) {
        // Each kind is sent in a zeroed request, so it carries no arguments.
        tagSTIREQUEST r = {};
        r.dwKind = c.kind;
        EXPECT_EQ(c.expected, worker.Execute(r)) << "kind " << c.kind;
    }

    IStillImageW* sti = NULL;
    tagSTIREQUEST create = {};
    create.dwKind = STIREQ_CREATE_INSTANCE;
    // args[1] carries the address that receives the created IStillImageW; the worker also keeps
    // it, as GetStillImage shows.
    create.args[1] = reinterpret_cast<ULONG_PTR>(&sti);
    ASSERT_EQ(S_OK, worker.Execute(create));
    EXPECT_NE(nullptr, sti);
    EXPECT_EQ(sti, worker.GetStillImage());

    tagSTIREQUEST device = {};
    device.dwKind = STIREQ_CREATE_DEVICE;
    // A create-device request with all arguments zero is refused as an invalid parameter, not with
    // E_FAIL, now that an instance exists.
    EXPECT_EQ(STIREQ_E_INVALIDPARAM, worker.Execute(device));

    tagSTIREQUEST release = {};
    release.dwKind = STIREQ_RELEASE_INSTANCE;
    EXPECT_EQ(S_OK, worker.Execute(release));
    // The first release drops the kept instance, so the second has nothing to release.
    EXPECT_EQ(E_FAIL, worker.Execute(release));  // nothing kept any more
    worker.Stop();
}

DWORD WINAPI LastRelease(LPVOID p)
{
    // The thread's exit code carries the HRESULT; S_OK is 0.
    return (DWORD)static_cast<CStiInstance*>(p)->Release();
}

TEST(StiInstance, SharedUntilTheLastReleaseWhichStopsTheWorker)
{
    CEmuControl emu;
    ASSERT_TRUE(emu.Load());
    CStiInstance* a = NULL;
    CStiInstance* b = NULL;
    ASSERT_EQ(S_OK, CStiInstance::Acquire(NULL, &a));
    ASSERT_EQ(S_OK, CStiInstance::Acquire(NULL, &b));
    EXPECT_EQ(a, b);
    // Both Acquire calls return one shared object, counted twice.
    EXPECT_EQ(2, a->GetRefCount());
    CStiWorker* worker = a->GetWorker();
    ASSERT_TRUE(worker->IsRunning());

    EXPECT_EQ(S_OK, a->Release());
    // The first release leaves the instance current because b still holds it.
    EXPECT_EQ(a, CStiInstance::GetCurrent());

    // The last release may come from any thread.
    CHandle h(CreateThread(NULL, 0, LastRelease, b, 0, NULL));
    ASSERT_TRUE(h.IsValid());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(h, 10000));
    // Starts at 1 so that a failed GetExitCodeThread cannot pass as S_OK.
    DWORD code = 1;
    GetExitCodeThread(h, &code);
    EXPECT_EQ((DWORD)S_OK, code);
    // The last release, made on another thread, clears the current instance.
    EXPECT_EQ(nullptr, CStiInstance::GetCurrent());

    // A fresh load starts a fresh worker.
    CStiInstance* c = NULL;
    ASSERT_EQ(S_OK, CStiInstance::Acquire(NULL, &c));
    EXPECT_TRUE(c->GetWorker()->IsRunning());
    EXPECT_EQ(S_OK, c->Release());
}

}  // namespace
