// Running one test of a test program in a child process (RunOwnTest, and
// the counter dialog's RunOtherTest through the same check) passes only when
// exactly the one test asked for ran and passed: a filter that matches
// nothing, or more than that test, fails.
#include "RunOwnTest.h"

#include <gtest/gtest.h>

TEST(OneTestRun, DISABLED_Passes) {}

TEST(OneTestRun, DISABLED_AlsoPasses) {}

TEST(OneTestRun, DISABLED_Fails)
{
    ADD_FAILURE() << "fails as it was written to";
}

TEST(OneTestRun, AChildRunPassesOnlyWithTheOneTestPassing)
{
    EXPECT_TRUE(RunOwnTest(L"OneTestRun.DISABLED_Passes"));
    EXPECT_FALSE(RunOwnTest(L"OneTestRun.DISABLED_NoSuchTest")) << "no test ran";
    EXPECT_FALSE(RunOwnTest(L"OneTestRun.DISABLED_*Passes")) << "two tests ran";
    EXPECT_FALSE(RunOwnTest(L"OneTestRun.DISABLED_Fails"));
}

TEST(OneTestRun, OutputsThatDoNotShowTheOneTestPassing)
{
    const std::string one = "[ RUN      ] A.B\n[       OK ] A.B (0 ms)\n[  PASSED  ] 1 test.\n";
    const struct {
        const char* what;
        DWORD exitCode;
        std::string output;
        bool passes;
    } cases[] = {
        {"the test alone, passed", 0, one, true},
        {"Windows line ends", 0, "[ RUN      ] A.B\r\n[       OK ] A.B (3 ms)\r\n[  PASSED  ] 1 test.\r\n", true},
        {"a failing exit code", 1, one, false},
        {"no test ran", 0, "[==========] 0 tests from 0 test suites ran. (0 ms total)\n[  PASSED  ] 0 tests.\n", false},
        {"another test", 0, "[ RUN      ] A.C\n[       OK ] A.C (0 ms)\n[  PASSED  ] 1 test.\n", false},
        {"a test of a longer name", 0, "[ RUN      ] A.BC\n[       OK ] A.BC (0 ms)\n[  PASSED  ] 1 test.\n", false},
        {"two tests", 0,
         "[ RUN      ] A.B\n[       OK ] A.B (0 ms)\n[ RUN      ] A.C\n[       OK ] A.C (0 ms)\n[  PASSED  ] 2 tests.\n",
         false},
        {"the test failed", 0, "[ RUN      ] A.B\n[  FAILED  ] A.B (0 ms)\n[  PASSED  ] 0 tests.\n", false},
        {"no verdict", 0, "[ RUN      ] A.B\n[       OK ] A.B (0 ms)\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.passes, (bool)RanAndPassedOnly("A.B", c.exitCode, c.output)) << c.what;
}
