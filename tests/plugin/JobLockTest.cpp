// The JobCore lock's bookkeeping, without a server: which processes it
// watches, and a lock whose process cannot be watched.
#include "JobLock.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A connected pipe in this process: the client at its other end is us.
struct OwnPipe {
    OwnPipe()
    {
        const std::wstring name = L"\\\\.\\pipe\\TxJobLockTest-" + std::to_wstring(GetCurrentProcessId());
        server.Reset(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0, NULL));
        client.Reset(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL));
    }
    CHandle server, client;
};

DWORD CountWatchHandles(CJobLock& lock)
{
    HANDLE handles[MAXIMUM_WAIT_OBJECTS];
    return lock.WatchHandles(handles, MAXIMUM_WAIT_OBJECTS);
}

TEST(JobLock, OneWatchPerProcessUntilUnlocked)
{
    OwnPipe pipe;
    ASSERT_TRUE(pipe.server.IsValid() && pipe.client.IsValid());
    CJobLock lock;
    EXPECT_EQ(1u, CountWatchHandles(lock)) << "only the change event";
    lock.Lock(pipe.server);
    lock.Lock(pipe.server);
    EXPECT_TRUE(lock.IsSet());
    EXPECT_EQ(2u, CountWatchHandles(lock)) << "this process, once";
    lock.Unlock();
    EXPECT_FALSE(lock.IsSet());
    EXPECT_EQ(1u, CountWatchHandles(lock)) << "let go at the unlock";
    lock.Lock(pipe.server);
    HANDLE handles[MAXIMUM_WAIT_OBJECTS];
    ASSERT_EQ(2u, lock.WatchHandles(handles, MAXIMUM_WAIT_OBJECTS)) << "watched afresh";
    // As if this process had ended: nobody's lock is left.
    lock.OnSignalled(handles[1]);
    EXPECT_FALSE(lock.IsSet());
    EXPECT_EQ(1u, CountWatchHandles(lock));
}

// Without the client's process id there is nothing to watch: the lock
// stays until an unlock, even when the processes that are watched end.
TEST(JobLock, LockWithoutItsProcessStaysUntilUnlocked)
{
    OwnPipe pipe;
    ASSERT_TRUE(pipe.server.IsValid() && pipe.client.IsValid());
    CJobLock lock;
    CHandle notAPipe(CreateEventW(NULL, TRUE, FALSE, NULL));
    lock.Lock(notAPipe);
    lock.Lock(pipe.server);
    HANDLE handles[MAXIMUM_WAIT_OBJECTS];
    ASSERT_EQ(2u, lock.WatchHandles(handles, MAXIMUM_WAIT_OBJECTS));
    // As if this process had ended.
    lock.OnSignalled(handles[1]);
    EXPECT_EQ(1u, CountWatchHandles(lock));
    EXPECT_TRUE(lock.IsSet());
    lock.Unlock();
    EXPECT_FALSE(lock.IsSet());
}

}  // namespace
