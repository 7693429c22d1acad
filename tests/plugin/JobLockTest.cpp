// The JobCore lock's bookkeeping, without a server: which processes it
// watches, in how many groups, and a lock whose process cannot be watched.
// Events stand for the locking processes: set, one has ended.
#include "JobLock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

struct FakeProcess {
    FakeProcess() : ended(CreateEventW(NULL, TRUE, FALSE, NULL)) {}
    // The client of a connection made by this process, as the server takes it.
    JobClient Client(DWORD pid) const
    {
        JobClient client;
        client.pid = pid;
        HANDLE h = NULL;
        DuplicateHandle(GetCurrentProcess(), ended, GetCurrentProcess(), &h, SYNCHRONIZE, FALSE, 0);
        client.process.Reset(h);
        return client;
    }
    void End() const { SetEvent(ended); }
    CHandle ended;
};

// Waits until the watchers have seen `count` processes left.
bool WatchedBecomes(const CJobLock& lock, size_t count)
{
    const DWORD start = GetTickCount();
    while (lock.Watched() != count) {
        if (GetTickCount() - start > 20000)
            return false;
        Sleep(5);
    }
    return true;
}

TEST(JobLock, OneWatchPerProcessUntilUnlocked)
{
    CJobLock lock;
    ASSERT_EQ(S_OK, lock.Start());
    FakeProcess p;
    lock.Lock(p.Client(100));
    lock.Lock(p.Client(100));
    EXPECT_TRUE(lock.IsSet());
    EXPECT_EQ(1u, lock.Watched()) << "the same process, once";
    lock.Unlock();
    EXPECT_FALSE(lock.IsSet());
    EXPECT_EQ(0u, lock.Watched()) << "let go at the unlock";
    lock.Lock(p.Client(100));
    EXPECT_EQ(1u, lock.Watched()) << "watched afresh";
    p.End();
    EXPECT_TRUE(WatchedBecomes(lock, 0));
    EXPECT_FALSE(lock.IsSet());
}

// Without the client's process there is nothing to watch: the lock stays
// until an unlock, even when the processes that are watched end. A client
// that had ended before it could be opened holds nothing.
TEST(JobLock, LockWithoutItsProcessStaysUntilUnlocked)
{
    CJobLock lock;
    ASSERT_EQ(S_OK, lock.Start());
    JobClient gone;
    gone.pid = 7;
    gone.ended = true;
    lock.Lock(gone);
    EXPECT_FALSE(lock.IsSet()) << "its lock ended with it";
    FakeProcess p;
    lock.Lock(JobClient());
    lock.Lock(p.Client(200));
    lock.Lock(gone);
    EXPECT_EQ(1u, lock.Watched());
    p.End();
    EXPECT_TRUE(WatchedBecomes(lock, 0));
    EXPECT_TRUE(lock.IsSet());
    lock.Unlock();
    EXPECT_FALSE(lock.IsSet());
}

// More lockers than one watcher can wait on, ending first to last and last
// to first: the lock holds until the last of them has ended. A later lock
// finds the watchers there already.
TEST(JobLock, LockersBeyondOneWatcherEndInEitherOrder)
{
    const size_t count = CJobLock::kGroupSize + 8;
    CJobLock lock;
    ASSERT_EQ(S_OK, lock.Start());
    for (const bool lastFirst : {false, true}) {
        SCOPED_TRACE(lastFirst ? "last to first" : "first to last");
        std::vector<FakeProcess> processes(count);
        for (size_t i = 0; i < count; ++i)
            lock.Lock(processes[i].Client((DWORD)(1000 + i)));
        EXPECT_EQ(count, lock.Watched());
        EXPECT_EQ(2u, lock.Watchers());
        std::vector<size_t> order(count);
        std::iota(order.begin(), order.end(), 0);
        if (lastFirst)
            std::reverse(order.begin(), order.end());
        for (size_t n = 0; n < count; ++n) {
            processes[order[n]].End();
            ASSERT_TRUE(WatchedBecomes(lock, count - n - 1)) << n;
            ASSERT_EQ(n + 1 < count, lock.IsSet()) << n;
        }
    }
    EXPECT_EQ(2u, lock.Watchers()) << "no watcher more for the same count";
}

// The processes an unlock lets go take no room from the next lockers, even
// before their watcher has closed them.
TEST(JobLock, RoomFreedByAnUnlockIsFreeAtOnce)
{
    CJobLock lock;
    ASSERT_EQ(S_OK, lock.Start());
    std::vector<FakeProcess> before(CJobLock::kGroupSize), after(CJobLock::kGroupSize);
    for (size_t i = 0; i < before.size(); ++i)
        lock.Lock(before[i].Client((DWORD)(2000 + i)));
    lock.Unlock();
    for (size_t i = 0; i < after.size(); ++i)
        lock.Lock(after[i].Client((DWORD)(3000 + i)));
    EXPECT_EQ(after.size(), lock.Watched()) << "every one watched";
    EXPECT_EQ(1u, lock.Watchers()) << "in the room the unlock freed";
    for (const FakeProcess& p : before)
        p.End();
    for (size_t i = 0; i + 1 < after.size(); ++i)
        after[i].End();
    EXPECT_TRUE(WatchedBecomes(lock, 1));
    EXPECT_TRUE(lock.IsSet());
    after.back().End();
    EXPECT_TRUE(WatchedBecomes(lock, 0));
    EXPECT_FALSE(lock.IsSet());
}

}  // namespace
