// CHandle closes what it owns exactly once, and nothing it handed over.
#include "HandleOwner.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

bool IsOpen(HANDLE h)
{
    DWORD flags = 0;
    return GetHandleInformation(h, &flags) != FALSE;
}

HANDLE NewEvent()
{
    return CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

} // namespace

TEST(CHandle, ClosesOnDestructionAndOnReset)
{
    HANDLE first = NewEvent();
    HANDLE second = NewEvent();
    {
        CHandle h(first);
        EXPECT_TRUE(h.IsValid());
        EXPECT_EQ(first, (HANDLE)h);
        h.Reset(second);
        EXPECT_FALSE(IsOpen(first));
        EXPECT_TRUE(IsOpen(second));
        h.Reset(second);  // the same handle again stays open
        EXPECT_TRUE(IsOpen(second));
    }
    EXPECT_FALSE(IsOpen(second));
}

TEST(CHandle, DetachHandsOverAndMoveTransfers)
{
    HANDLE raw = NewEvent();
    CHandle a(raw);
    CHandle b(std::move(a));
    EXPECT_FALSE(a.IsValid());
    EXPECT_EQ(raw, b.Get());
    CHandle c;
    c = std::move(b);
    EXPECT_EQ(raw, c.Get());
    EXPECT_EQ(raw, c.Detach());
    EXPECT_FALSE(c.IsValid());
    EXPECT_TRUE(IsOpen(raw));
    EXPECT_TRUE(CHandle(raw).Close());  // still open, and ours to close
}

TEST(CHandle, NullAndInvalidHandleValueAreEmpty)
{
    CHandle none;
    CHandle failedOpen(INVALID_HANDLE_VALUE);
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(failedOpen.IsValid());
    EXPECT_TRUE(failedOpen.Close());  // nothing to close is no failure
    EXPECT_EQ(nullptr, failedOpen.Get());
}
