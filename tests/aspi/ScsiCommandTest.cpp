// Commands through a loaded ASPI transport: directions, data both ways,
// failures as CCmdError, with the library completing at once or later.
#include "ScsiFixture.h"

#include <cstring>

namespace {

// The parameter chooses the emulator's completion mode: true returns SS_PENDING and completes
// later, false completes in the call. SetUp loads the scanner and clears the log, so each test
// sees only its own requests.
class ScsiCommandTest : public ScsiTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        ScsiTest::SetUp();
        // The mode is set before LoadScanner, so the probe runs in it too.
        emu.SetAsync(GetParam());
        LoadScanner();
    }
};

TEST_P(ScsiCommandTest, ReadsInquiryIntoTheCallersArray)
{
    CByteArray data;
    data.SetSize(36);
    // INQUIRY's allocation length 0x24 (36) matches the array's size.
    scsi.ReadData(Block({0x12, 0, 0, 0, 0x24, 0}), data);
    EXPECT_EQ(0x06, data[0]);
    // The 28 bytes from byte 8 are the vendor, product and revision fields.
    EXPECT_EQ("TARVO   TX-K480II       1.00", std::string((const char*)data.GetData() + 8, 28));

    std::vector<EmuAspiLogEntry> log = Log();
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ((DWORD)(SRB_DIR_IN | SRB_EVENT_NOTIFY), log[0].flags);
    EXPECT_EQ(36u, log[0].bufferLength);
    EXPECT_EQ(6u, log[0].cdbLength);
    // returned is what the call gave back, SS_PENDING in the Later mode; the request's final
    // status is kept separately.
    EXPECT_EQ(GetParam() ? (DWORD)SS_PENDING : (DWORD)SS_COMP, log[0].returned);
}

TEST_P(ScsiCommandTest, WriteGoesOutWithTheDataOutDirection)
{
    // The counter page read, then written back as the tool does.
    CByteArray page;
    page.SetSize(128);
    // Byte 8 of the READ(10) block is the low byte of the transfer length: 0x80 asks for 128
    // bytes.
    scsi.ReadData(Block({0x28, 0, 0x8C, 0, 0, 0, 0, 0, 0x80, 0}), page);
    scsi.WriteData(Block({0x2A, 0, 0x8C, 0, 0, 0, 0, 0, 0x80, 0}), page);

    std::vector<EmuAspiLogEntry> log = Log();
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ((DWORD)(SRB_DIR_IN | SRB_EVENT_NOTIFY), log[0].flags);
    EXPECT_EQ((DWORD)(SRB_DIR_OUT | SRB_EVENT_NOTIFY), log[1].flags);
    EXPECT_EQ(0x2A, log[1].cdb[0]);
    EXPECT_EQ(10u, log[1].cdbLength);
    EXPECT_EQ(128u, log[1].bufferLength);
    std::vector<BYTE> sent = LogData(1, EMU_ASPI_DATA_OUT);
    ASSERT_EQ(128u, sent.size());
    // The bytes the emulator logged as data out must equal the page that was read.
    EXPECT_EQ(0, memcmp(page.GetData(), sent.data(), 128));
    EXPECT_EQ((DWORD)SS_COMP, log[1].status);
}

TEST_P(ScsiCommandTest, CommandWithoutDataUsesTheInDirectionAndNoBuffer)
{
    // Opcode 0x00 is TEST UNIT READY, which moves no data.
    scsi.ExecNoData(Block({0x00, 0, 0, 0, 0, 0}));
    std::vector<EmuAspiLogEntry> log = Log();
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ((DWORD)(SRB_DIR_IN | SRB_EVENT_NOTIFY), log[0].flags);
    EXPECT_EQ(0u, log[0].bufferLength);
    EXPECT_EQ((DWORD)SS_COMP, log[0].status);
}

struct FailureCase {
    BYTE key, asc, ascq;
    const char* message;
};

TEST_P(ScsiCommandTest, DeviceFailureBecomesACmdErrorWithTheDevicesSense)
{
    // A sense with no known text gives "Unknown error." followed by the key, ASC and ASCQ in
    // decimal: 3, 0x80 = 128 and 3 give 3-128-3.
    const FailureCase cases[] = {
        {3, 0x80, 0x01, "Scanner cover is open."},
        {5, 0x24, 0x00, "Invalid cdb"},
        {3, 0x80, 0x03, "Unknown error. 3-128-3"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.message);
        // The count of 1 fails only the next INQUIRY, so each case starts from a device that
        // answers.
        emu.InjectSense(0x12, c.key, c.asc, c.ascq, 1);
        CByteArray data;
        data.SetSize(36);
        std::unique_ptr<CCmdError> error = ThrownBy([&] { scsi.ReadData(Block({0x12, 0, 0, 0, 0x24, 0}), data); });
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->HasSense());
        EXPECT_EQ(SS_ERR, error->GetRequestStatus());
        EXPECT_EQ(c.key, error->GetSenseKey());
        EXPECT_EQ(c.asc, error->GetASC());
        EXPECT_EQ(c.ascq, error->GetASCQ());
        EXPECT_STREQ(c.message, error->GetErrorMessage());
        // The whole request travels: command, pair and block included.
        ASSERT_EQ(80, error->GetSize());
        EXPECT_EQ(SC_EXEC_SCSI_CMD, error->GetAt(0));
        EXPECT_EQ(2, error->GetAt(2));
        EXPECT_EQ(5, error->GetAt(8));
        EXPECT_EQ(0x12, error->GetAt(48));
    }
    // The device answers again afterwards.
    CByteArray data;
    data.SetSize(36);
    scsi.ReadData(Block({0x12, 0, 0, 0, 0x24, 0}), data);
}

TEST_P(ScsiCommandTest, DeviceGoneFromItsPairFailsWithHostAdapterStatus)
{
    // Moving the scanner to 3:1 makes the kept pair 2:5 time out in selection.
    emu.SetLocation(3, 1);
    std::unique_ptr<CCmdError> error = ThrownBy([&] { scsi.ExecNoData(Block({0x00, 0, 0, 0, 0, 0})); });
    ASSERT_TRUE(error);
    EXPECT_EQ(HASTAT_SEL_TO, error->GetAt(offsetof(SRB_ExecSCSICmd, SRB_HaStat)));
    EXPECT_STREQ("Unknown error.", error->GetErrorMessage());
}

INSTANTIATE_TEST_SUITE_P(Completion, ScsiCommandTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Later" : "AtOnce"; });

// With failEvent set, CreateCompletionEvent fails. The load then returns 0 and a command throws a
// CCmdError without sense, both before any request reaches the library.
TEST_F(ScsiTest, NoEventBecomesACmdErrorAndTheProbeCarriesOn)
{
    scsi.failEvent = true;
    EXPECT_EQ(0, scsi.LoadDevice());
    EXPECT_EQ(0u, emu.GetLogCount());

    scsi.failEvent = false;
    LoadScanner();
    scsi.failEvent = true;
    std::unique_ptr<CCmdError> error = ThrownBy([&] { scsi.ExecNoData(Block({0x00, 0, 0, 0, 0, 0})); });
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->HasSense());
    // The error number is the one CTestScsi sets with SetLastError before returning NULL.
    EXPECT_EQ(ERROR_NOT_ENOUGH_MEMORY, error->GetErrorNumber());
    EXPECT_STREQ("Unknown error.", error->GetErrorMessage());
    EXPECT_EQ(0u, emu.GetLogCount());

    // Nothing was left taken.
    scsi.failEvent = false;
    scsi.ExecNoData(Block({0x00, 0, 0, 0, 0, 0}));
    EXPECT_EQ(1u, emu.GetLogCount());
}

TEST_F(ScsiTest, BlockLongerThanTheRequestHoldsIsRefusedUnsent)
{
    LoadScanner();
    // A 17-byte block is more than the request's command-block space holds, so it is refused
    // before anything is sent.
    CMsgBuffer block(17);
    block.SetAt(0, 0x28);
    std::unique_ptr<CCmdError> error = ThrownBy([&] { scsi.ExecNoData(block); });
    ASSERT_TRUE(error);
    EXPECT_STREQ("Invalid command block.", error->GetErrorMessage());
    EXPECT_EQ(0u, emu.GetLogCount());
}

TEST_F(ScsiTest, CommandsWithoutLibraryFailAsCmdError)
{
    // No LoadDevice ran, so the command fails, the status reads 0xFFFF and the device is not
    // present.
    std::unique_ptr<CCmdError> error = ThrownBy([&] { scsi.ExecNoData(Block({0x00, 0, 0, 0, 0, 0})); });
    ASSERT_TRUE(error);
    EXPECT_EQ(0xFFFFu, scsi.GetDeviceStatus());
    EXPECT_EQ(0, scsi.IsDevicePresent());
}

}  // namespace
