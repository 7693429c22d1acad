/*
 * Drives IsWindows2000 and IsWindowsNT through a replaceable version query, so any platform and
 * version can be tried without the real system. FakeVersion copies the globals into the structure
 * and returns g_ok, and each case sets them before asking. TearDown puts the system query back so
 * later tests get real answers.
 */
#include "OsVersion.h"
#include "Sandbox.h"
#include <gtest/gtest.h>

namespace {

DWORD g_platform, g_major, g_minor;
BOOL g_ok;

BOOL FakeVersion(OSVERSIONINFOA* pInfo)
{
    pInfo->dwPlatformId = g_platform;
    pInfo->dwMajorVersion = g_major;
    pInfo->dwMinorVersion = g_minor;
    return g_ok;
}

class OsVersionTest : public ::testing::Test {
protected:
    void TearDown() override { SetOsVersionQuery(nullptr); }
};

} // namespace

TEST_F(OsVersionTest, Windows2000IsNtFiveZeroOnly)
{
    // Windows 2000 is exactly NT 5.0. Every NT row counts as NT and no 9x row does. A failed
    // query, as in the last row, answers false to both even for NT 5.0.
    const struct { DWORD platform, major, minor; BOOL ok; bool w2k, nt; } cases[] = {
        {VER_PLATFORM_WIN32_NT, 5, 0, TRUE, true, true},
        {VER_PLATFORM_WIN32_NT, 5, 1, TRUE, false, true},
        {VER_PLATFORM_WIN32_NT, 4, 0, TRUE, false, true},
        {VER_PLATFORM_WIN32_NT, 6, 0, TRUE, false, true},
        {VER_PLATFORM_WIN32_NT, 6, 1, TRUE, false, true},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, TRUE, false, false},
        {VER_PLATFORM_WIN32_WINDOWS, 5, 0, TRUE, false, false},
        {VER_PLATFORM_WIN32_NT, 5, 0, FALSE, false, false},
    };
    SetOsVersionQuery(FakeVersion);
    for (const auto& c : cases) {
        g_platform = c.platform, g_major = c.major, g_minor = c.minor, g_ok = c.ok;
        EXPECT_EQ(c.w2k, !!IsWindows2000()) << c.platform << " " << c.major << "." << c.minor;
        EXPECT_EQ(c.nt, !!IsWindowsNT()) << c.platform << " " << c.major << "." << c.minor;
    }
}

TEST_F(OsVersionTest, RestoringTheQueryAsksTheSystemAgain)
{
    g_platform = VER_PLATFORM_WIN32_WINDOWS, g_major = 4, g_minor = 10, g_ok = TRUE;
    SetOsVersionQuery(FakeVersion);
    EXPECT_FALSE(IsWindowsNT());
    // SetOsVersionQuery hands back the query it replaces, here the fake.
    EXPECT_EQ(FakeVersion, SetOsVersionQuery(nullptr));
    // Wine is an NT system whatever version it plays.
    EXPECT_TRUE(IsWindowsNT());
}
