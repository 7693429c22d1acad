/*
 * Exercises CMessageQueue, a FIFO of CMessage records that either owns them (TRUE) and deletes
 * leftovers, or only borrows them (FALSE). Records go in through AddTail, Post, PostStatusText or,
 * after Reserve, PostReserved. They come out one at a time through RemoveHead, which can block
 * until another thread posts, or in bulk through ConcatData, ConcatDataTo, SkipUntilType and
 * RemoveAllMessages. Type 5 records are the data buffers, and the bulk readers copy only their
 * bytes while deleting each record they pass.
 */
#include "MessageQueue.h"
#include "MsgBuffer.h"
#include "NoMemoryHeap.h"
#include "TrackedRecords.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <chrono>
#include <future>
#include <new>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Reads the type and deletes the record in one step, so each take frees what it took; -1 stands
// for no record.
int TypeOf(CMessage* m)
{
    int t = m ? m->GetType() : -1;
    delete m;
    return t;
}

std::vector<BYTE> Bytes(const CByteArray& a)
{
    return std::vector<BYTE>(a.GetData(), a.GetData() + a.GetSize());
}

} // namespace

TEST(CMessageQueue, TakesInPostingOrderAndNullWhenEmpty)
{
    CMessageQueue q(TRUE);
    EXPECT_EQ(nullptr, q.RemoveHead(FALSE));
    EXPECT_NE(nullptr, q.AddTail(new CMessageStart));
    EXPECT_NE(nullptr, q.Post(new CMessageLong(8, 100)));
    q.PostStatusText("Adjusting offset");
    q.AddTail(new CMessageEnd);
    EXPECT_EQ(4, q.GetCount());

    EXPECT_EQ(0, TypeOf(q.RemoveHead(FALSE)));
    // TRUE would wait, but a record is already queued, so the long record (type 2) comes back at
    // once.
    EXPECT_EQ(2, TypeOf(q.RemoveHead(TRUE)));
    CMessage* m = q.RemoveHead(FALSE);
    ASSERT_NE(nullptr, m);
    ASSERT_EQ(11, m->GetType());
    auto* s = static_cast<CMessageString*>(m);
    // PostStatusText wraps the text in a string record (type 11) with code 56.
    EXPECT_EQ(56, s->GetCode());
    EXPECT_STREQ("Adjusting offset", *s);
    delete m;
    EXPECT_EQ(1, TypeOf(q.RemoveHead(FALSE)));
    EXPECT_EQ(nullptr, q.RemoveHead(FALSE));
}

TEST(CMessageQueue, NullRecordIsNotQueued)
{
    CMessageQueue q(TRUE);
    EXPECT_EQ(nullptr, q.AddTail(nullptr));
    EXPECT_TRUE(q.IsEmpty());
}

TEST(CMessageQueue, OwningQueueDeletesLeftoversNonOwningLeavesThem)
{
    DeathCounter dead;
    auto* a = new TrackedRecord(0, dead);
    auto* b = new TrackedRecord(1, dead);
    {
        CMessageQueue owning(TRUE);
        owning.AddTail(a);
        owning.AddTail(b);
    }
    EXPECT_EQ(2, dead.n);

    DeathCounter kept;
    TrackedRecord c(0, kept), d(1, kept);
    {
        CMessageQueue borrowing(FALSE);
        borrowing.AddTail(&c);
        borrowing.AddTail(&d);
    }
    EXPECT_EQ(0, kept.n);
}

TEST(CMessageQueue, RemoveAllMessagesDeletesEverything)
{
    DeathCounter dead;
    CMessageQueue q(FALSE);
    for (int i = 0; i < 25; ++i)
        q.AddTail(new TrackedRecord(i % 3, dead));
    // The queue does not own its records, yet all 25 are deleted: RemoveAllMessages frees what it
    // removes instead of only unlinking it.
    q.RemoveAllMessages();
    EXPECT_EQ(25, dead.n);
    EXPECT_TRUE(q.IsEmpty());
}

TEST(CMessageQueue, GetAtPeeksWithoutTaking)
{
    CMessageQueue q(TRUE);
    q.AddTail(new CMessageStart);
    q.AddTail(new CMessagePageStart);
    // GetAt counts from the head starting at zero; an index past the tail or a negative one gives
    // null, and nothing is taken.
    ASSERT_NE(nullptr, q.GetAt(1));
    EXPECT_EQ(8, q.GetAt(1)->GetType());
    EXPECT_EQ(0, q.GetAt(0)->GetType());
    EXPECT_EQ(nullptr, q.GetAt(2));
    EXPECT_EQ(nullptr, q.GetAt(-1));
    EXPECT_EQ(2, q.GetCount());
}

TEST(CMessageQueue, DataSizeCountsOnlyType5Records)
{
    DeathCounter dead;
    CMessageQueue q(TRUE);
    q.AddTail(new TrackedBuffer({1, 2, 3}, dead));
    q.AddTail(new OtherTypeBuffer({9, 9, 9, 9, 9}, dead)); // a byte buffer of type 4
    q.AddTail(new CMessageLong(8, 1000));
    q.AddTail(new TrackedBuffer({4}, dead));
    // Only the two type 5 buffers count, 3 + 1 = 4; the type 4 buffer's five bytes and the long
    // record add nothing.
    EXPECT_EQ(4, q.GetDataSize());
}

TEST(CMessageQueue, ConcatDataJoinsBuffersInOrderAndDeletesWhatItTakes)
{
    DeathCounter dead;
    CMessageQueue q(TRUE);
    q.AddTail(new TrackedRecord(MSGTYPE_START, dead));
    q.AddTail(new TrackedBuffer({1, 2}, dead));
    q.AddTail(new OtherTypeBuffer({0xEE}, dead));
    q.AddTail(new TrackedBuffer({3, 4, 5}, dead));
    q.AddTail(new TrackedRecord(MSGTYPE_END, dead)); // after the data: stays

    CByteArray out;
    out.SetSize(50);
    // Every record up to the last type 5 buffer is removed, START and the type 4 buffer included.
    // Only type 5 bytes are copied, in queue order, and out shrinks from 50 to the 5 bytes found.
    EXPECT_TRUE(q.ConcatData(out));
    EXPECT_EQ((std::vector<BYTE>{1, 2, 3, 4, 5}), Bytes(out));
    EXPECT_EQ(4, dead.n);
    ASSERT_EQ(1, q.GetCount());
    EXPECT_EQ(MSGTYPE_END, q.GetAt(0)->GetType());
}

TEST(CMessageQueue, ConcatDataWithoutDataTakesNothing)
{
    CMessageQueue q(TRUE);
    q.AddTail(new CMessageStart);
    q.AddTail(new CMessageLong(1, 1));
    CByteArray out;
    out.SetSize(4);
    // With no type 5 record the call still succeeds, empties out and removes nothing, not even the
    // START ahead.
    EXPECT_TRUE(q.ConcatData(out));
    EXPECT_EQ(0, out.GetSize());
    EXPECT_EQ(2, q.GetCount());
}

TEST(CMessageQueue, ConcatDataToCopiesAtMostCountButTakesAllData)
{
    DeathCounter dead;
    CMessageQueue q(TRUE);
    q.AddTail(new TrackedBuffer({1, 2, 3}, dead));
    q.AddTail(new TrackedBuffer({4, 5, 6}, dead));
    BYTE dest[8];
    memset(dest, 0xAA, sizeof dest);
    // Count 4 stops the copy after 1,2,3,4 and leaves dest[4..7] at 0xAA, yet both buffers are
    // deleted, so 5 and 6 are dropped.
    EXPECT_TRUE(q.ConcatDataTo(dest, 4));
    EXPECT_EQ((std::vector<BYTE>{1, 2, 3, 4, 0xAA, 0xAA, 0xAA, 0xAA}), std::vector<BYTE>(dest, dest + 8));
    EXPECT_EQ(2, dead.n);
    EXPECT_TRUE(q.IsEmpty());
}

// With the heap exhausted, a post that needs memory fails and the owning
// queue deletes its record; the room set aside beforehand still takes the
// records that must arrive (a scan thread's error and end).
TEST(CMessageQueue, ReservedRoomTakesRecordsWhenNoMemoryIsLeft)
{
    DeathCounter dead;
    CMessageQueue q(TRUE);
    ASSERT_TRUE(q.Reserve(2));
    // Every node not set aside is taken, so the next post needs memory.
    int posted = 0;
    // Each pass posts one record under CNoMemory, and the loop ends on the first post that throws
    // bad_alloc, so posted counts the successes.
    for (;; ++posted) {
        TrackedRecord* r = new TrackedRecord(MSGTYPE_LONG, dead);
        bool failed = false;
        {
            CNoMemory none;
            try {
                q.Post(r);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
        if (failed)
            break;
        ASSERT_LT(posted, 1000) << "posts never needed memory";
    }
    EXPECT_EQ(1, dead.n) << "the record that found no room was deleted";
    EXPECT_EQ(posted, q.GetCount());
    TrackedRecord* error = new TrackedRecord(MSGTYPE_CMDERROR, dead);
    TrackedRecord* end = new TrackedRecord(MSGTYPE_END, dead);
    {
        CNoMemory none;
        // PostReserved draws on the two nodes set aside by Reserve, so both records reach the tail
        // without allocating, in posting order.
        q.PostReserved(error);
        q.PostReserved(end);
    }
    ASSERT_EQ(posted + 2, q.GetCount());
    EXPECT_EQ(MSGTYPE_CMDERROR, q.GetAt(posted)->GetType());
    EXPECT_EQ(MSGTYPE_END, q.GetAt(posted + 1)->GetType());
    EXPECT_EQ(1, dead.n);
    {
        CNoMemory none;
        EXPECT_FALSE(q.Reserve(3)) << "no room can be set aside without memory";
    }
}

TEST(CMessageQueue, WaitingTakeReturnsWhenAnotherThreadPosts)
{
    CMessageQueue q(TRUE);
    std::atomic<bool> posted{false};
    auto taker = std::async(std::launch::async, [&] {
        CMessage* m = q.RemoveHead(TRUE);
        // If the take returned before posted was set, -2 marks a wake-up that had no post behind
        // it.
        bool early = !posted;
        int t = TypeOf(m);
        return early ? -2 : t;
    });
    EXPECT_EQ(std::future_status::timeout, taker.wait_for(50ms));
    posted = true;
    q.AddTail(new CMessagePageEnd);
    ASSERT_EQ(std::future_status::ready, taker.wait_for(60s));
    EXPECT_EQ(9, taker.get());
}

TEST(CMessageQueue, SkipUntilTypeWaitsForTheTypeAndDeletesUpToIt)
{
    DeathCounter dead;
    CMessageQueue q(TRUE);
    q.AddTail(new TrackedRecord(MSGTYPE_BUFFER, dead));
    q.AddTail(new TrackedRecord(MSGTYPE_LONG, dead));
    auto skipper = std::async(std::launch::async, [&] { q.SkipUntilType(MSGTYPE_PAGEEND); });
    // Polls for up to 30 s until the two queued records are deleted, because the skipper gives no
    // signal while it waits.
    for (auto until = std::chrono::steady_clock::now() + 30s; dead.n < 2 && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(2, dead.n); // what was there is gone while it waits
    EXPECT_EQ(std::future_status::timeout, skipper.wait_for(50ms));
    q.AddTail(new TrackedRecord(MSGTYPE_PAGEEND, dead));
    q.AddTail(new TrackedRecord(MSGTYPE_END, dead));
    ASSERT_EQ(std::future_status::ready, skipper.wait_for(60s));
    // The page-end record is deleted too, making three, while the END posted after it stays.
    EXPECT_EQ(3, dead.n);
    ASSERT_EQ(1, q.GetCount());
    EXPECT_EQ(MSGTYPE_END, q.GetAt(0)->GetType());
}

TEST(CMessageQueue, ManyProducersOneTakerLoseNothing)
{
    constexpr int kProducers = 4;
    constexpr int kEach = 500;
    CMessageQueue q(TRUE);
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&q, p] {
            for (int i = 0; i < kEach; ++i)
                q.Post(new CMessageLong(p, i));
        });
    auto taker = std::async(std::launch::async, [&] {
        std::vector<int> next(kProducers, 0);
        bool ordered = true;
        for (int n = 0; n < kProducers * kEach; ++n) {
            auto* m = static_cast<CMessageLong*>(q.RemoveHead(TRUE));
            // code holds the producer index and value its sequence number, so this checks each
            // producer's own order while records of different producers interleave.
            ordered = ordered && m->value == next[(size_t)m->code]++;
            delete m;
        }
        return ordered;
    });
    for (auto& t : producers)
        t.join();
    ASSERT_EQ(std::future_status::ready, taker.wait_for(10s));
    EXPECT_TRUE(taker.get()); // every producer's records in its own order
    EXPECT_TRUE(q.IsEmpty());
}
