// The installer's command. It writes the prefix's real table (another
// process does not see a test's redirected registry), so it only runs where
// no table has been installed, and leaves none behind.
#include "AccessCodes.h"
#include "ChildProcess.h"
#include "UserRole.h"
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

namespace {

std::string WindowsPath(const char* unixPath)
{
    // Wine maps the Unix root to drive Z:.
    std::string path = "Z:";
    for (const char* p = unixPath; *p; ++p)
        path += *p == '/' ? '\\' : *p;
    return path;
}

DWORD RunCommand(const std::string& arguments)
{
    const std::string command = "\"" + WindowsPath(TX_SETACCESSCODE) + "\" " + arguments;
    return RunToEnd(std::wstring(command.begin(), command.end()), 30000, CREATE_NO_WINDOW);
}

} // namespace

TEST(SetAccessCodeCommand, WritesEntriesTheToolMatches)
{
    CAccessCodeTable before;
    before.Load();
    if (!before.GetEntries().empty())
        GTEST_SKIP() << "this prefix has an installed table; left alone";

    EXPECT_EQ(1u, RunCommand("3 CODE"));
    EXPECT_EQ(1u, RunCommand("service \"\""));
    EXPECT_EQ(1u, RunCommand("service"));
    EXPECT_EQ(1u, RunCommand("service " + std::string(kAccessCodeMaxLength + 1, 'L')));
    ASSERT_EQ(0u, RunCommand("service \"lower code\""));
    ASSERT_EQ(0u, RunCommand("admin VOSKA"));

    CAccessCodeTable table;
    ASSERT_TRUE(table.Load());
    EXPECT_EQ(2u, table.GetEntries().size());
    EXPECT_EQ(RoleService, table.Match("LOWER CODE"));
    EXPECT_EQ(RoleAdmin, table.Match("voska"));

    EXPECT_EQ(0u, RunCommand("/clear"));
    table.Load();
    EXPECT_TRUE(table.GetEntries().empty());
}
