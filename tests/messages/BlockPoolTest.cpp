// The reader's pool of image-data blocks: reused without clearing, bounded,
// and counting blocks deleted anywhere as returned.
#include "BlockPool.h"
#include "HandleOwner.h"
#include "MessageQueue.h"

#include <gtest/gtest.h>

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
    // The taker says when it is about to take and when it has a block.
    CHandle taking(CreateEventW(NULL, TRUE, FALSE, NULL)), took(CreateEventW(NULL, TRUE, FALSE, NULL));
    ASSERT_TRUE(taking.IsValid() && took.IsValid());
    CMsgBuffer* c = nullptr;
    std::thread taker([&] {
        SetEvent(taking);
        c = pool.Take(16);
        SetEvent(took);
    });
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(taking, 30000));
    // Every block is out: the taker is still waiting seconds later.
    EXPECT_EQ((DWORD)WAIT_TIMEOUT, WaitForSingleObject(took, 2000));
    // A queue emptied with a block in it gives that block back, and the
    // taker goes on with a block.
    CMessageQueue queue(TRUE);
    queue.Post(b);
    queue.RemoveAllMessages();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(took, 30000));
    taker.join();
    ASSERT_TRUE(c);
    EXPECT_EQ(2, pool.GetOutCount());
    CBlockPool::GiveBack(a);
    CBlockPool::GiveBack(c);
    EXPECT_EQ(2, pool.GetFreeCount());
    pool.Trim();
    EXPECT_EQ(0, pool.GetFreeCount());
    EXPECT_EQ(0, pool.GetOutCount());
}

namespace {

// A record that says when it is deleted.
class CountedRecord : public CMsgBuffer {
public:
    explicit CountedRecord(int* pDeleted) : CMsgBuffer(8), m_pDeleted(pDeleted) {}
    ~CountedRecord() override { ++*m_pDeleted; }

private:
    int* m_pDeleted;
};

}  // namespace

TEST(BlockPool, OtherRecordsGivenBackAreDeleted)
{
    int deleted = 0;
    CBlockPool::GiveBack(new CountedRecord(&deleted));
    EXPECT_EQ(1, deleted);
    // A record of no pool leaves a pool's counts alone.
    CBlockPool pool(1);
    CMsgBuffer* a = pool.Take(8);
    ASSERT_TRUE(a);
    CBlockPool::GiveBack(new CountedRecord(&deleted));
    EXPECT_EQ(2, deleted);
    EXPECT_EQ(1, pool.GetOutCount());
    EXPECT_EQ(0, pool.GetFreeCount());
    CBlockPool::GiveBack(a);
}
