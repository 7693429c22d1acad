#include "DeviceMutex.h"
#include "MutexProbe.h"
#include "PrivateMutexName.h"
#include "OsVersion.h"
#include "QuikletAccess.h"
#include "Sandbox.h"
#include <gtest/gtest.h>

namespace {

DWORD g_major, g_minor;

// Always reports NT with the version chosen by PretendWindows, and always succeeds.
BOOL FakeNtVersion(OSVERSIONINFOA* pInfo)
{
    pInfo->dwPlatformId = VER_PLATFORM_WIN32_NT;
    pInfo->dwMajorVersion = g_major;
    pInfo->dwMinorVersion = g_minor;
    return TRUE;
}

// The component is found through its "Shared Files" value, in the sandbox.
class QuikletCall : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The value points into the sandbox, so only the build that Install copies there can be
        // found.
        dll = box.Folder() + L"\\onetouch\\DriverToQuiklet.dll";
        box.SetString(kSharedFilesKey, L"DriverToQuiklet.dll", dll);
    }
    void TearDown() override
    {
        ReleaseDeviceMutex();
        SetOsVersionQuery(nullptr);
    }
    void Install(const char* build) { box.Copy(StandIn(build), dll); }
    void Answer(int result)
    {
        SetEnvironmentVariableW(L"TX_ONETOUCH_RESULT", std::to_wstring(result).c_str());
    }
    void PretendWindows(DWORD major, DWORD minor)
    {
        g_major = major, g_minor = minor;
        SetOsVersionQuery(FakeNtVersion);
    }
    Sandbox box;
    std::wstring dll;
};

class QuikletAccess : public QuikletCall {
protected:
    void SetUp() override
    {
        QuikletCall::SetUp();
        Install(TX_ONETOUCH_CURRENT);
        PretendWindows(5, 0);
    }
    const std::wstring mutexName = PrivateMutexName(L"OVN_MUTEX_TX_K480II-Tarvo TX-K480II");
    const SfString mutex = Sf(mutexName);
};

} // namespace

TEST_F(QuikletCall, CallsThePreferredExportWithModelAndFlagAndUnloadsTheDll)
{
    // The current build logs DriverToQuiklet3 and the older one DriverToQuiklet, each with the
    // model and flag, suspend as 0 and resume as 1. A build without either export makes no call
    // and still counts as success.
    const struct { const char* build; int result; BOOL ok; const char* log; } cases[] = {
        {TX_ONETOUCH_CURRENT, 0, TRUE, "DriverToQuiklet3 TX-K480II 0\r\nDriverToQuiklet3 K-480 1\r\n"},
        {TX_ONETOUCH_OLDER, 0, TRUE, "DriverToQuiklet TX-K480II 0\r\nDriverToQuiklet K-480 1\r\n"},
        {TX_ONETOUCH_CURRENT, 1, FALSE, "DriverToQuiklet3 TX-K480II 0\r\nDriverToQuiklet3 K-480 1\r\n"},
        {TX_ONETOUCH_OLDER, -5, FALSE, "DriverToQuiklet TX-K480II 0\r\nDriverToQuiklet K-480 1\r\n"},
        {TX_ONETOUCH_NOEXPORT, 1, TRUE, ""},
    };
    for (const auto& c : cases) {
        Install(c.build);
        Answer(c.result);
        // Each case starts without a log, so the comparison sees only this case's two calls.
        DeleteFileW((box.Folder() + L"\\onetouch.log").c_str());
        EXPECT_EQ(c.ok, CallDriverToQuiklet("TX-K480II", QUIKLET_SUSPEND)) << c.build;
        EXPECT_EQ(c.ok, CallDriverToQuiklet("K-480", QUIKLET_RESUME)) << c.build;
        EXPECT_EQ(c.log, box.ReadLog()) << c.build;
        // No handle to the DLL remains once the calls return.
        EXPECT_EQ(nullptr, GetModuleHandleW(dll.c_str())) << c.build;
    }
}

TEST_F(QuikletCall, MissingComponentCountsAsSuccess)
{
    Answer(1);
    EXPECT_TRUE(CallDriverToQuiklet("TX-K480II", QUIKLET_SUSPEND));
    EXPECT_EQ("", box.ReadLog());
}

TEST_F(QuikletAccess, Windows2000SuspendsAndTakesTheMutexThenResumesAndReleasesIt)
{
    EXPECT_TRUE(AccessToQuiklet(mutex.c_str(), "TX-K480II", QUIKLET_SUSPEND));
    EXPECT_EQ("DriverToQuiklet3 TX-K480II 0\r\n", box.ReadLog());
    EXPECT_EQ(MutexSeen::HeldByOther, SeenFromAnotherThread(mutexName));

    EXPECT_TRUE(AccessToQuiklet(mutex.c_str(), "TX-K480II", QUIKLET_RESUME));
    EXPECT_EQ("DriverToQuiklet3 TX-K480II 0\r\nDriverToQuiklet3 TX-K480II 1\r\n", box.ReadLog());
    EXPECT_EQ(MutexSeen::Absent, SeenFromAnotherThread(mutexName));
}

TEST_F(QuikletAccess, NothingHappensOnOtherVersionsOrWithoutAModel)
{
    const struct { DWORD major, minor; const char* model; } cases[] = {
        {5, 1, "TX-K480II"}, {5, 2, "TX-K480II"}, {4, 0, "TX-K480II"}, {6, 1, "TX-K480II"},
        {5, 0, nullptr},
    };
    // With result 1 any call would fail, so a true answer together with an empty log shows that no
    // call was made on versions other than 5.0 or for a null model.
    Answer(1);  // a call would fail
    for (const auto& c : cases) {
        PretendWindows(c.major, c.minor);
        EXPECT_TRUE(AccessToQuiklet(mutex.c_str(), c.model, QUIKLET_SUSPEND)) << c.major << "." << c.minor;
        EXPECT_EQ(MutexSeen::Absent, SeenFromAnotherThread(mutexName));
        EXPECT_TRUE(AccessToQuiklet(mutex.c_str(), c.model, QUIKLET_RESUME));
    }
    EXPECT_EQ("", box.ReadLog());
}

TEST_F(QuikletAccess, RefusalLeavesTheMutexAsItWas)
{
    // A failed suspend takes no mutex, and a failed resume keeps the one taken by the earlier
    // successful suspend.
    Answer(1);
    EXPECT_FALSE(AccessToQuiklet(mutex.c_str(), "TX-K480II", QUIKLET_SUSPEND));
    EXPECT_EQ(MutexSeen::Absent, SeenFromAnotherThread(mutexName));

    Answer(0);
    ASSERT_TRUE(AccessToQuiklet(mutex.c_str(), "TX-K480II", QUIKLET_SUSPEND));
    Answer(1);
    EXPECT_FALSE(AccessToQuiklet(mutex.c_str(), "TX-K480II", QUIKLET_RESUME));
    EXPECT_EQ(MutexSeen::HeldByOther, SeenFromAnotherThread(mutexName));
    EXPECT_EQ("DriverToQuiklet3 TX-K480II 0\r\nDriverToQuiklet3 TX-K480II 0\r\n"
              "DriverToQuiklet3 TX-K480II 1\r\n", box.ReadLog());
}

TEST_F(QuikletAccess, SecondSuspendCallsTheComponentButTakesNoSecondMutex)
{
    const std::wstring otherName = PrivateMutexName(L"OVN_MUTEX_K-480II-Tarvo K-480II");
    // A suspend while a mutex is already held still calls the component and returns true, but the
    // second name is never taken.
    ASSERT_TRUE(AccessToQuiklet(mutex.c_str(), "TX-K480II", QUIKLET_SUSPEND));
    EXPECT_TRUE(AccessToQuiklet(Sf(otherName).c_str(), "K-480II", QUIKLET_SUSPEND));
    EXPECT_EQ("DriverToQuiklet3 TX-K480II 0\r\nDriverToQuiklet3 K-480II 0\r\n", box.ReadLog());
    EXPECT_EQ(MutexSeen::HeldByOther, SeenFromAnotherThread(mutexName));
    EXPECT_EQ(MutexSeen::Absent, SeenFromAnotherThread(otherName));

    EXPECT_TRUE(AccessToQuiklet(mutex.c_str(), "TX-K480II", QUIKLET_RESUME));
    EXPECT_EQ(MutexSeen::Absent, SeenFromAnotherThread(mutexName));
}

TEST_F(QuikletAccess, MutexHeldElsewhereIsNotReported)
{
    OtherHolder other(mutexName);
    ASSERT_TRUE(other.Holds());
    // A mutex held by another owner does not fail the suspend: the component is called and nothing
    // is left held here.
    EXPECT_TRUE(AccessToQuiklet(mutex.c_str(), "TX-K480II", QUIKLET_SUSPEND));
    EXPECT_EQ("DriverToQuiklet3 TX-K480II 0\r\n", box.ReadLog());
    // Nothing was taken: the device mutex can still be created under
    // another name.
    const std::wstring otherName = PrivateMutexName(L"probe");
    EXPECT_TRUE(CreateDeviceMutex(Sf(otherName).c_str()));
}
