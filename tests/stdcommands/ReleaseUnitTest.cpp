// RELEASE UNIT: a refusal is dropped in boot mode, logged and rethrown
// otherwise.
#include "StdCommandsFixture.h"
#include "SenseCodes.h"

#include "DebugLog.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

// SetUp points the debug log at a file of this process, and LogText reads it back whole.
class ReleaseUnitTest : public StdCommandsTest {
protected:
    void SetUp() override
    {
        StdCommandsTest::SetUp();
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        // Each test case runs in a process of its own, side by side with the
        // others: a log file each, or one reads the other's lines.
        m_path = std::string(dir) + "stdcommands-release-" + std::to_string(GetCurrentProcessId()) + ".log";
        SetDebugLogFile(m_path.c_str());
    }

    std::string LogText() const
    {
        // The file is read in binary, so the "\r\n" endings compared below are kept as written.
        std::ifstream f(m_path, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }

    void TearDown() override
    {
        SetDebugLogFile("");
        DeleteFileA(m_path.c_str());
        StdCommandsTest::TearDown();
    }

    std::string m_path;
};

TEST_F(ReleaseUnitTest, BootModeDropsTheRefusalSilently)
{
    scanner->m_bBootMode = 1;
    emu.InjectSense(0x17, SENSE_INVALID_OPERATION_CODE, 1);
    std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->CmdReleaseUnit(); });
    EXPECT_EQ(nullptr, e.get());
    // The refusal is swallowed after the RELEASE UNIT has reached the device once.
    EXPECT_EQ(1u, CountOpcode(0x17));
    EXPECT_EQ("", LogText());
}

TEST_F(ReleaseUnitTest, OutsideBootModeTheRefusalIsLoggedAndRethrown)
{
    scanner->m_bBootMode = 0;
    emu.InjectSense(0x17, SENSE_INVALID_OPERATION_CODE, 1);
    std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->CmdReleaseUnit(); });
    ASSERT_NE(nullptr, e.get());
    EXPECT_TRUE(e->IsSense(SENSE_INVALID_OPERATION_CODE));

    const std::string log = LogText();
    // The log must hold the boot-mode line and then the error text, each after a " : " stamp.
    const std::string first = " : CScanner::CmdReleaseUnit this->m_bBootMode == false\r\n";
    const std::string second = std::string(" : ") + e->GetErrorMessage().GetString() + "\r\n";
    size_t at = log.find(first);
    ASSERT_NE(std::string::npos, at) << log;
    size_t next = log.find(second, at + first.size());
    EXPECT_NE(std::string::npos, next) << log;
    // If a " : " appears after the second entry, a third line was logged.
    EXPECT_EQ(std::string::npos, log.find(" : ", next + second.size())) << "exactly two entries";
}

TEST_F(ReleaseUnitTest, AcceptedReleaseLogsNothing)
{
    scanner->CmdReleaseUnit();
    EXPECT_EQ("", LogText());
}

} // namespace
