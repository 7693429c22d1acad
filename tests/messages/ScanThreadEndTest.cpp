// The ending of a scan thread: made before the thread runs, it tells of the
// thread's failure when no memory is left at all.
#include "NoMemoryHeap.h"
#include "ScanThreadEnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

namespace {

// Posts records until every free node of the queue is taken, so that an
// ordinary post would need memory; the count posted.
INT_PTR TakeEveryFreeNode(CMessageQueue& q)
{
    for (INT_PTR posted = 0;; ++posted) {
        CMessage* record = new CMessageLong(0, 0);
        CNoMemory none;
        try {
            q.Post(record);
        } catch (const std::bad_alloc&) {
            return posted;
        }
        if (posted > 1000)
            return -1;
    }
}

TEST(CScanThreadEnd, APreparedEndingTellsOfTheFailureWithNoMemoryLeft)
{
    const struct {
        const char* name;
        bool deviceError;  // a CCmdError, made beforehand
        std::function<void(CCmdError*)> raise;
        const char* text;
    } cases[] = {
        {"an exhausted heap", false, [](CCmdError*) { throw std::bad_alloc(); }, "Not enough memory."},
        {"a device error", true, [](CCmdError* e) { throw e; }, "device"},
        // Its own error cannot be made without memory.
        {"another exception", false, [](CCmdError*) { throw 1; }, "Not enough memory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMessageQueue q(TRUE);
        CScanThreadEnd ending(q);
        ASSERT_TRUE(ending.Prepare());
        ASSERT_TRUE(ending.IsReady());
        const INT_PTR before = TakeEveryFreeNode(q);
        ASSERT_GE(before, 0) << "posts never needed memory";
        CCmdError* pDevice = c.deviceError ? new CCmdError("device") : nullptr;
        {
            CNoMemory none;
            try {
                c.raise(pDevice);
            } catch (...) {
                ending.PostCurrentException();
            }
        }
        ASSERT_EQ(before + 2, q.GetCount());
        CMessage* error = q.GetAt(before);
        ASSERT_EQ(MSGTYPE_CMDERROR, error->GetType());
        EXPECT_STREQ(c.text, (const char*)static_cast<CCmdError*>(error)->GetErrorMessage());
        EXPECT_EQ(MSGTYPE_END, q.GetAt(before + 1)->GetType());
        EXPECT_FALSE(ending.IsReady()) << "its records and room are spent";
    }
}

TEST(CScanThreadEnd, AnEndingThatCannotBeMadeSaysSoAndIsMadeOnceMemoryIsBack)
{
    CMessageQueue q(TRUE);
    CScanThreadEnd ending(q);
    {
        CNoMemory none;
        EXPECT_FALSE(ending.Prepare());
    }
    EXPECT_FALSE(ending.IsReady());
    EXPECT_TRUE(ending.Prepare());
    ending.Release();
    EXPECT_FALSE(ending.IsReady()) << "released, it holds no record";
    EXPECT_TRUE(ending.Prepare());
}

} // namespace
