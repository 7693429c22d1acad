// The property page's device lock has one owner: moving it hands the unlock
// on, so the device is unlocked exactly once whatever way the holders end.
#include "DeviceChannel.h"

#include "StubStiDevice.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

namespace {

// A stub device that counts LockDevice and UnLockDevice calls. LockDevice returns the HRESULT
// given at construction, so a refused lock can be staged. Escape is not used and returns
// E_NOTIMPL.
class CountingLockDevice : public StubStiDevice {
public:
    explicit CountingLockDevice(HRESULT lockResult = S_OK) : m_lockResult(lockResult) {}
    STDMETHODIMP LockDevice(DWORD) override
    {
        ++locks;
        return m_lockResult;
    }
    STDMETHODIMP UnLockDevice() override
    {
        ++unlocks;
        return S_OK;
    }
    STDMETHODIMP Escape(STI_RAW_CONTROL_CODE, LPVOID, DWORD, LPVOID, DWORD, LPDWORD) override { return E_NOTIMPL; }
    int locks = 0;
    int unlocks = 0;

private:
    HRESULT m_lockResult;
};

// These compile-time checks prove DeviceLock can only be moved, never copied.
static_assert(!std::is_copy_constructible<DeviceLock>::value, "a copy would unlock twice");
static_assert(!std::is_copy_assignable<DeviceLock>::value, "a copy would unlock twice");

TEST(DeviceLock, AMovedLockUnlocksOnceWhenItsLastOwnerEnds)
{
    CountingLockDevice device;
    {
        DeviceLock first(&device);
        {
            DeviceLock second(std::move(first));
            EXPECT_TRUE(second.Locked());
            EXPECT_EQ(0, device.unlocks);
        }
        EXPECT_EQ(1, device.unlocks) << "the new owner unlocks as it ends";
        // The moved-from lock reports that there was nothing left for it to unlock.
        EXPECT_FALSE(first.Unlock()) << "the moved-from lock has nothing to unlock";
    }
    EXPECT_EQ(1, device.locks);
    EXPECT_EQ(1, device.unlocks);
}

// Move-assigning onto a held lock unlocks device a straight away. Device b's unlock then comes
// only when the holder goes out of scope.
TEST(DeviceLock, AssigningOverAHeldLockUnlocksItsDeviceFirst)
{
    CountingLockDevice a, b;
    {
        DeviceLock held(&a);
        DeviceLock other(&b);
        held = std::move(other);
        EXPECT_EQ(1, a.unlocks) << "the lock given up is unlocked at once";
        EXPECT_EQ(0, b.unlocks);
    }
    EXPECT_EQ(1, a.unlocks);
    EXPECT_EQ(1, b.unlocks);
}

// LockDevice is refused, so the lock never held the device. No unlock happens, even after the lock
// has been moved.
TEST(DeviceLock, ALockNeverGotIsNeverUnlockedWhereverItMoves)
{
    CountingLockDevice device(STIERR_DEVICE_LOCKED);
    {
        DeviceLock first(&device);
        DeviceLock second(std::move(first));
        EXPECT_FALSE(second.Locked());
    }
    EXPECT_EQ(0, device.unlocks);
}

// An explicit Unlock returns true. Neither the moved lock nor either destructor unlocks the device
// again.
TEST(DeviceLock, AnExplicitUnlockIsTheOnlyOne)
{
    CountingLockDevice device;
    {
        DeviceLock lock(&device);
        EXPECT_TRUE(lock.Unlock());
        DeviceLock moved(std::move(lock));
        EXPECT_FALSE(moved.Unlock());
    }
    EXPECT_EQ(1, device.unlocks);
}

}  // namespace
