// The reader's pool of image-data blocks: reused without clearing, bounded,
// and counting blocks deleted anywhere as returned.
#include "BlockPool.h"
#include "MessageQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(BlockPool, ABlockGivenBackIsTakenAgainAsItWasLeft)
{
    CBlockPool pool(2);
    CMsgBuffer* a = pool.Take(1000);
    ASSERT_TRUE(a);
    EXPECT_EQ(1000, a->GetSize());
    a->Fill(0x5A);
    BYTE* memory = a->GetData();
    EXPECT_EQ(1, pool.GetOutCount());
    CBlockPool::GiveBack(a);
    EXPECT_EQ(0, pool.GetOutCount());
    EXPECT_EQ(1, pool.GetFreeCount());
    // A short last block, then a whole one: the same memory, not cleared.
    CMsgBuffer* b = pool.Take(1000);
    ASSERT_EQ(memory, b->GetData()) << "the same block";
    EXPECT_EQ(0x5A, b->GetByte(999)) << "not cleared first";
    b->SetSize(10);
    CBlockPool::GiveBack(b);
    CMsgBuffer* c = pool.Take(1000);
    EXPECT_EQ(1000, c->GetSize());
    EXPECT_EQ(0x5A, c->GetByte(9));
    delete c;
    EXPECT_EQ(0, pool.GetOutCount());
    EXPECT_EQ(0, pool.GetFreeCount()) << "a deleted block leaves the pool";
}

TEST(BlockPool, TakeWaitsWhileEveryBlockIsOut)
{
    CBlockPool pool(2);
    CMsgBuffer* a = pool.Take(16);
    CMsgBuffer* b = pool.Take(16);
    ASSERT_TRUE(a && b);
    std::atomic<int> taken{0};
    CMsgBuffer* c = nullptr;
    std::thread taker([&] {
        c = pool.Take(16);
        taken = 1;
    });
    // The taker cannot have a third block; a queue emptied with the block
    // in it lets it go on.
    EXPECT_EQ(0, taken.load());
    CMessageQueue queue(TRUE);
    queue.Post(b);
    queue.RemoveAllMessages();
    taker.join();
    EXPECT_EQ(1, taken.load());
    EXPECT_EQ(2, pool.GetOutCount());
    CBlockPool::GiveBack(a);
    CBlockPool::GiveBack(c);
    EXPECT_EQ(2, pool.GetFreeCount());
    pool.Trim();
    EXPECT_EQ(0, pool.GetFreeCount());
    EXPECT_EQ(0, pool.GetOutCount());
}

TEST(BlockPool, OtherRecordsGivenBackAreDeleted)
{
    CBlockPool::GiveBack(new CMsgBuffer(8));  // no pool: deleted, nothing leaks or crashes
    CBlockPool::GiveBack(nullptr);
}
