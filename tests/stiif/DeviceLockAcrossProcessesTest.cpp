// The still-image driver's lock on the scanner is the device's, not a
// process's: while another process holds it, LockDevice here waits up to
// its time-out and then fails as the driver does; it gets the lock once the
// holder unlocks, or once the holder is killed. The scenario names the
// holder, and no longer a holder that has ended.
#include "DeviceLockHolder.h"
#include "EmuControl.h"

#include <memory>
#include <string>

namespace {

// LockDevice on a thread of its own, so that the test can act while it waits.
class LockOnThread {
public:
    LockOnThread(IStiDevice* device, DWORD timeoutMs) : m_device(device), m_timeout(timeoutMs)
    {
        m_thread.Reset(CreateThread(NULL, 0, Run, this, 0, NULL));
    }
    ~LockOnThread()
    {
        if (m_thread.IsValid())
            WaitForSingleObject(m_thread, INFINITE);
    }
    LockOnThread(const LockOnThread&) = delete;
    LockOnThread& operator=(const LockOnThread&) = delete;

    // Still waiting after ms (the lock keeps it; no time is saved by it).
    bool StillWaitingAfter(DWORD ms) const { return m_thread.IsValid() && WaitForSingleObject(m_thread, ms) == WAIT_TIMEOUT; }
    // LockDevice's answer once it has returned; E_UNEXPECTED when it did not
    // within timeoutMs.
    HRESULT Result(DWORD timeoutMs = 30000) const
    {
        if (!m_thread.IsValid() || WaitForSingleObject(m_thread, timeoutMs) != WAIT_OBJECT_0)
            return E_UNEXPECTED;
        return m_result;
    }

private:
    static DWORD WINAPI Run(void* p)
    {
        LockOnThread& self = *static_cast<LockOnThread*>(p);
        self.m_result = self.m_device->LockDevice(self.m_timeout);
        return 0;
    }

    IStiDevice* m_device;
    DWORD m_timeout;
    HRESULT m_result = E_UNEXPECTED;
    CHandle m_thread;
};

std::string Scenario(CEmuControl& emu)
{
    std::string text(emu.DescribeScenario(nullptr, 0), '\0');
    emu.DescribeScenario(&text[0], (DWORD)text.size());
    text.resize(text.size() - 1);
    return text;
}

// The scenario's "lock-holder:" line.
std::string HolderLine(CEmuControl& emu)
{
    const std::string text = "\n" + Scenario(emu);
    const size_t at = text.find("\nlock-holder: ");
    if (at == std::string::npos)
        return "(no lock-holder line)";
    const size_t end = text.find('\n', at + 1);
    return text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

std::string HolderLineOf(DWORD pid)
{
    return "lock-holder: " + std::to_string((unsigned long)pid) + " stiif_tests.exe";
}

class DeviceLockAcrossProcesses : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(state.IsSet());
        ASSERT_TRUE(emu.Load());
        ASSERT_TRUE(emu.DescribeScenario);
        emu.Reset();
    }

    // A child that holds the lock until told to let go (or is killed);
    // returns once it holds it.
    std::unique_ptr<CDeviceLockHolder> StartHolder()
    {
        std::unique_ptr<CDeviceLockHolder> child(new CDeviceLockHolder(L"DeviceLockHolder.DISABLED_HoldsTheLock"));
        EXPECT_TRUE(child->Started());
        if (!child->Started())
            return nullptr;
        EXPECT_TRUE(child->WaitUntilHeld()) << "the holder did not take the lock";
        return child;
    }

    CSharedEmuStateFile state{L"TxEmuDeviceLock"};
    CEmuControl emu;
};

}  // namespace

TEST_F(DeviceLockAcrossProcesses, ASecondProcessWaitsForTheHolderAndGetsTheLockWhenItUnlocks)
{
    std::unique_ptr<CDeviceLockHolder> holder = StartHolder();
    ASSERT_TRUE(holder);
    EXPECT_EQ(HolderLineOf(holder->Id()), HolderLine(emu));

    OpenedScanner here;
    ASSERT_TRUE(here.Device());
    // A short time-out runs out, with the driver's answer.
    emu.ClearLog();
    EXPECT_EQ(STIERR_DEVICE_LOCKED, here.Device()->LockDevice(1500));
    const std::vector<EmuLogEntry> locks = emu.Entries(EMU_LOG_LOCK);
    ASSERT_EQ(1u, locks.size());
    EXPECT_EQ(1500u, locks[0].value);
    EXPECT_EQ(STIERR_DEVICE_LOCKED, locks[0].result);
    EXPECT_EQ(STIERR_NEEDS_LOCK, here.Device()->UnLockDevice()) << "nothing is held here";

    // A long one waits, and gets the lock once the holder unlocks.
    {
        LockOnThread waiting(here.Device(), 60000);
        EXPECT_TRUE(waiting.StillWaitingAfter(1000));
        EXPECT_TRUE(holder->Release()) << "the holder's own unlock succeeded";
        EXPECT_EQ(S_OK, waiting.Result());
    }
    EXPECT_EQ(HolderLineOf(GetCurrentProcessId()), HolderLine(emu));
    // Taken on the waiting thread, given back on this one.
    EXPECT_EQ(S_OK, here.Device()->UnLockDevice());
    EXPECT_EQ("lock-holder: none", HolderLine(emu));
}

TEST_F(DeviceLockAcrossProcesses, AKilledHolderGivesTheLockUpToTheOneWaitingAndIsNoLongerNamed)
{
    OpenedScanner here;
    ASSERT_TRUE(here.Device());
    {
        std::unique_ptr<CDeviceLockHolder> holder = StartHolder();
        ASSERT_TRUE(holder);
        LockOnThread waiting(here.Device(), 60000);
        EXPECT_TRUE(waiting.StillWaitingAfter(1000));
        holder->Kill();
        EXPECT_EQ(S_OK, waiting.Result());
        EXPECT_EQ(HolderLineOf(GetCurrentProcessId()), HolderLine(emu));
        EXPECT_EQ(S_OK, here.Device()->UnLockDevice());
    }
    // Killed with nobody waiting: the scenario no longer names it, and the
    // next lock is had at once.
    std::unique_ptr<CDeviceLockHolder> holder = StartHolder();
    ASSERT_TRUE(holder);
    EXPECT_EQ(HolderLineOf(holder->Id()), HolderLine(emu));
    holder->Kill();
    EXPECT_EQ("lock-holder: none", HolderLine(emu));
    EXPECT_EQ(S_OK, here.Device()->LockDevice(0));
    EXPECT_EQ(S_OK, here.Device()->UnLockDevice());
}

TEST_F(DeviceLockAcrossProcesses, ADeviceReleasedWhileLockedGivesTheLockUpAndTheFaultStillRefusesAtOnce)
{
    {
        OpenedScanner first;
        ASSERT_TRUE(first.Device());
        ASSERT_EQ(S_OK, first.Device()->LockDevice(0));
        EXPECT_EQ(HolderLineOf(GetCurrentProcessId()), HolderLine(emu));
        // Another device object of this very process waits like any other.
        OpenedScanner second;
        ASSERT_TRUE(second.Device());
        EXPECT_EQ(STIERR_DEVICE_LOCKED, second.Device()->LockDevice(500));
    }
    EXPECT_EQ("lock-holder: none", HolderLine(emu));
    // The planned fault refuses at once, whoever holds the lock.
    OpenedScanner here;
    ASSERT_TRUE(here.Device());
    emu.SetLockFails(TRUE);
    EXPECT_EQ(STIERR_DEVICE_LOCKED, here.Device()->LockDevice(60000));
    emu.SetLockFails(FALSE);
    EXPECT_EQ(S_OK, here.Device()->LockDevice(0));
    // A reset of the device leaves the driver's lock with its holder.
    emu.Reset();
    EXPECT_EQ(HolderLineOf(GetCurrentProcessId()), HolderLine(emu));
    EXPECT_EQ(S_OK, here.Device()->UnLockDevice());
}

// Run by the tests above in a process of its own.
TEST(DeviceLockHolder, DISABLED_HoldsTheLock)
{
    HoldDeviceLockUntilReleased();
}
