// CRegKeyHandle closes the key it owns exactly once, takes a key only from
// a call that succeeded, and hands a detached key over open.
#include "RegKeyHandle.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// Asks for the key's information with every output pointer null; the call succeeds only while the
// handle still names an open key, so a closed handle reads as false.
bool IsOpen(HKEY h)
{
    return RegQueryInfoKeyA(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr) == ERROR_SUCCESS;
}

class RegKeyHandleTest : public testing::Test {
protected:
    void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, m_path.c_str()); }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, m_path.c_str()); }

    // The process id in the path keeps parallel test processes out of each other's keys; SetUp
    // removes a tree left by an earlier failed run, and TearDown removes what the test made.
    const std::string m_path = "Software\\TxRegKeyHandleTest\\" + std::to_string(GetCurrentProcessId());
};

} // namespace

TEST_F(RegKeyHandleTest, AFailedOpenLeavesTheOwnerEmptyAndTheHeldKeyClosed)
{
    CRegKeyHandle key;
    ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, m_path.c_str(), KEY_ALL_ACCESS));
    const HKEY created = key.Get();
    ASSERT_TRUE(IsOpen(created));
    // The failed Open must release the key that Create stored instead of keeping it, so the owner
    // ends up empty and the earlier key closed.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.Open(HKEY_CURRENT_USER, (m_path + "\\missing").c_str(), KEY_READ));
    EXPECT_FALSE(key.IsValid());
    EXPECT_EQ(nullptr, key.Get());
    EXPECT_FALSE(IsOpen(created));
    EXPECT_EQ(ERROR_SUCCESS, key.Close()); // nothing to close is no failure
}

TEST_F(RegKeyHandleTest, ClosesOnDestructionAndHandsOverOnDetachAndMove)
{
    HKEY closedByOwner = nullptr;
    {
        CRegKeyHandle key;
        // The path is widened one char at a time, which holds only because it is plain ASCII, so
        // Create is also exercised with wide text.
        ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, std::wstring(m_path.begin(), m_path.end()).c_str(),
                                            KEY_ALL_ACCESS));
        closedByOwner = key;
        ASSERT_TRUE(IsOpen(closedByOwner));
    }
    EXPECT_FALSE(IsOpen(closedByOwner));

    CRegKeyHandle a;
    ASSERT_EQ(ERROR_SUCCESS, a.Open(HKEY_CURRENT_USER, m_path.c_str(), KEY_READ));
    const HKEY raw = a.Get();
    CRegKeyHandle b(std::move(a));
    EXPECT_FALSE(a.IsValid());
    CRegKeyHandle c;
    c = std::move(b);
    EXPECT_EQ(raw, c.Get());
    EXPECT_EQ(raw, c.Detach());
    EXPECT_FALSE(c.IsValid());
    EXPECT_TRUE(IsOpen(raw));
    // Taking the detached key back into a new owner shows that Detach left it open and that
    // ownership can pass back again.
    CRegKeyHandle adopted(raw);
    EXPECT_EQ(ERROR_SUCCESS, adopted.Close());
    EXPECT_FALSE(IsOpen(raw));
}
