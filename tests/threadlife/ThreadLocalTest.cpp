// Per-thread objects of the class library end whole with their thread. This
// program runs with wine's heap checks, which fill freed blocks: an object
// whose storage is freed before its destructor runs (as with the tool
// chain's thread_local) shows up as a broken object here.
#include "HandleOwner.h"
#include "ThreadLocal.h"

#include <gtest/gtest.h>

namespace {

const int kMagic = 0x5a17c0de;
volatile LONG g_whole = 0;
volatile LONG g_broken = 0;

struct Probe {
    int magic = kMagic;
    ~Probe()
    {
        InterlockedIncrement(magic == kMagic ? &g_whole : &g_broken);
        magic = 0;
    }
};

CThreadLocal<Probe> g_probe;

DWORD WINAPI UseProbe(void*)
{
    return g_probe->magic == kMagic ? 0 : 1;
}

DWORD WINAPI LeaveProbe(void*)
{
    return 0;
}

DWORD RunThread(LPTHREAD_START_ROUTINE proc)
{
    CHandle h(::CreateThread(nullptr, 0, proc, nullptr, 0, nullptr));
    if (!h.IsValid())
        return 99;
    ::WaitForSingleObject(h, INFINITE);
    DWORD code = 99;
    ::GetExitCodeThread(h, &code);
    return code;
}

} // namespace

TEST(ThreadLocalObjects, EachUsingThreadsObjectEndsWholeWithItsThread)
{
    const LONG whole = g_whole;
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(0u, RunThread(UseProbe)) << "round " << i;
        ASSERT_EQ(0u, RunThread(LeaveProbe)) << "round " << i;
    }
    EXPECT_EQ(0, g_broken) << "a thread's object was destroyed after its storage was freed";
    EXPECT_EQ(50, g_whole - whole) << "one object per thread that used it, none for the others";
}
