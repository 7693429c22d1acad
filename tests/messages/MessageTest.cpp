/*
 * Each record class reports its fixed type number through the CMessage base. The long and string
 * records also expose a code through CMessageAny, and deleting a buffer through the base reaches
 * its derived destructor.
 */
#include "Message.h"
#include "MsgBuffer.h"
#include "TrackedRecords.h"
#include <gtest/gtest.h>
#include <memory>

TEST(Message, EveryRecordAnswersItsTypeThroughTheBase)
{
    struct {
        CMessage* rec;
        int type;
    } cases[] = {
        {new CMessageStart, 0},     {new CMessageEnd, 1},
        {new CMessageLong(1, 2), 2}, {new CMsgBuffer(3), 5},
        {new CMessagePageStart, 8}, {new CMessagePageEnd, 9},
        {new CMessageString(56, "x"), 11},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.type, c.rec->GetType());
        delete c.rec;
    }
}

TEST(Message, LongRecordCarriesCodeAndValue)
{
    std::unique_ptr<CMessage> rec(new CMessageLong(52, -7));
    auto* any = dynamic_cast<CMessageAny*>(rec.get());
    ASSERT_NE(nullptr, any);
    EXPECT_EQ(52, any->GetCode());
    // A CMessageLong is a tagMESSAGELONG, so code and value read straight off the fields.
    const tagMESSAGELONG& fields = *static_cast<CMessageLong*>(rec.get());
    EXPECT_EQ(52, fields.code);
    EXPECT_EQ(-7, fields.value);
}

TEST(Message, StringRecordCarriesTextAndCode)
{
    std::unique_ptr<CMessage> rec(new CMessageString(57, "Writing block 3"));
    auto* any = dynamic_cast<CMessageAny*>(rec.get());
    ASSERT_NE(nullptr, any);
    EXPECT_EQ(57, any->GetCode());
    const CString& text = *static_cast<CMessageString*>(rec.get());
    EXPECT_STREQ("Writing block 3", text);
    // A null text gives an empty string rather than failing.
    EXPECT_TRUE(CMessageString(56, nullptr).IsEmpty());
}

TEST(Message, DeletingABufferThroughTheRecordBaseRunsItsDestructor)
{
    DeathCounter dead;
    CMessage* rec = new TrackedBuffer({1, 2, 3}, dead);
    delete rec;
    EXPECT_EQ(1, dead.n);
}
