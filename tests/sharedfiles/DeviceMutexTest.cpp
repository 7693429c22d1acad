/*
 * Checks the single device mutex that CreateDeviceMutex takes and ReleaseDeviceMutex gives back,
 * probing its state from another thread. Only one is held at a time. A second create, under the
 * same name or another, fails and leaves the first one held. A name already held by someone else
 * is refused, and nothing is taken. TearDown releases after every case, so each case starts with
 * nothing held.
 */
#include "DeviceMutex.h"
#include "MutexProbe.h"
#include "PrivateMutexName.h"
#include "Sandbox.h"
#include <gtest/gtest.h>

namespace {

class DeviceMutexTest : public ::testing::Test {
protected:
    // Releasing here also covers cases that stop early on a failed ASSERT, which would otherwise
    // leave their mutex held for the next case.
    void TearDown() override { ReleaseDeviceMutex(); }
    const std::wstring first = PrivateMutexName(L"OVN_MUTEX_TX_K480II-Tarvo TX-K480II");
    const std::wstring second = PrivateMutexName(L"OVN_MUTEX_K-480II-Tarvo K-480II");
};

} // namespace

TEST_F(DeviceMutexTest, TakenMutexIsSeenHeldUntilReleased)
{
    ASSERT_EQ(MutexSeen::Absent, SeenFromAnotherThread(first));
    EXPECT_TRUE(CreateDeviceMutex(Sf(first).c_str()));
    EXPECT_EQ(MutexSeen::HeldByOther, SeenFromAnotherThread(first));
    EXPECT_TRUE(ReleaseDeviceMutex());
    EXPECT_EQ(MutexSeen::Absent, SeenFromAnotherThread(first));
    // Nothing held: releasing again is harmless, and a new one can be taken.
    EXPECT_TRUE(ReleaseDeviceMutex());
    EXPECT_TRUE(CreateDeviceMutex(Sf(first).c_str()));
}

TEST_F(DeviceMutexTest, OneAtATime)
{
    ASSERT_TRUE(CreateDeviceMutex(Sf(first).c_str()));
    // Fails while first is held, whatever the name, and takes nothing.
    EXPECT_FALSE(CreateDeviceMutex(Sf(second).c_str()));
    EXPECT_FALSE(CreateDeviceMutex(Sf(first).c_str()));
    EXPECT_EQ(MutexSeen::Absent, SeenFromAnotherThread(second));
    EXPECT_EQ(MutexSeen::HeldByOther, SeenFromAnotherThread(first));
    ReleaseDeviceMutex();
    EXPECT_EQ(MutexSeen::Absent, SeenFromAnotherThread(first));
}

TEST_F(DeviceMutexTest, MutexOfSomeoneElseIsNotTakenAndNothingIsHeld)
{
    {
        OtherHolder other(first);
        ASSERT_TRUE(other.Holds());
        EXPECT_FALSE(CreateDeviceMutex(Sf(first).c_str()));
        // Nothing is held, so another mutex can be taken.
        EXPECT_TRUE(CreateDeviceMutex(Sf(second).c_str()));
        ReleaseDeviceMutex();
        // The other holder's mutex is untouched by that release.
        EXPECT_EQ(MutexSeen::HeldByOther, SeenFromAnotherThread(first));
    }
    EXPECT_EQ(MutexSeen::Absent, SeenFromAnotherThread(first));
}

TEST_F(DeviceMutexTest, NullNameTakesNothing)
{
    // A null name counts as success. The next create with a real name also succeeds, which shows
    // the null call took nothing.
    EXPECT_TRUE(CreateDeviceMutex(nullptr));
    EXPECT_TRUE(CreateDeviceMutex(Sf(first).c_str()));
}
