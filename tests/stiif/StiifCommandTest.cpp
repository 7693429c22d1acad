// Command blocks through the still-image transport, and the errors they
// turn into.
#include "StiifFixture.h"
#include "SenseCodes.h"

#include "CmdError.h"
#include "PassThrough.h"

#include <memory>

namespace {

// A fixture whose device is already loaded. Its log is cleared after loading, so index 0 of each
// test's log is the test's own first block.
class StiifLoaded : public StiifTest {
protected:
    void SetUp() override
    {
        StiifTest::SetUp();
        ASSERT_EQ(1, sti.LoadDevice());
        // Loading sends its own escapes (interface type and USB sequence), and they would
        // otherwise shift every log index used below.
        emu.ClearLog();
    }

    // Returns the data bytes recorded for one log entry, of the kind given by `which`, for example
    // EMU_DATA_OUT.
    std::vector<BYTE> LogData(DWORD index, DWORD which)
    {
        return emu.Data(index, which);
    }
};

TEST_F(StiifLoaded, InquiryIsReadIntoTheCallersArray)
{
    CByteArray data;
    data.SetSize(36);
    // Byte 4 is 0x24, which is 36 and equals the array size. The check reads 28 bytes starting at
    // offset 8 of the reply.
    sti.ReadData(Block({0x12, 0, 0, 0, 0x24, 0}), data);
    EXPECT_EQ("TARVO   TX-K480II       1.00", std::string((const char*)data.GetData() + 8, 28));

    std::vector<EmuLogEntry> log = Log(EMU_LOG_ESCAPE);
    ASSERT_EQ(1u, log.size());
    // One block makes exactly one escape: data-in mode, the six block bytes, and the array's 36
    // bytes as data length.
    EXPECT_EQ(PassThroughDataIn, log[0].mode);
    EXPECT_EQ(6u, log[0].cdbLength);
    EXPECT_EQ(0x12, log[0].cdb[0]);
    EXPECT_EQ(36u, log[0].dataLength);
}

TEST_F(StiifLoaded, DataOutBlockCarriesItsBytes)
{
    const BYTE cdb[10] = {0x2A, 0x00, 0x8C, 0x00, 0x00, 0x01, 0x00, 0x00, 0x08, 0x00};
    CMsgBuffer block;
    block.SetData(cdb, sizeof cdb);
    CByteArray data;
    for (int i = 0; i < 8; ++i)
        data.Add((BYTE)(0xA0 + i));
    // Whether the device takes the page is not this test's business.
    try {
        // Failures come back as a thrown CCmdError pointer that the catcher owns and must delete.
        sti.WriteData(block, data);
    } catch (CCmdError* e) {
        delete e;
    }

    std::vector<EmuLogEntry> log = Log(EMU_LOG_ESCAPE);
    ASSERT_GE(log.size(), 1u);
    EXPECT_EQ(PassThroughDataOut, log[0].mode);
    EXPECT_EQ(10u, log[0].cdbLength);
    EXPECT_EQ(0, memcmp(cdb, log[0].cdb, sizeof cdb));
    EXPECT_EQ(8u, log[0].dataLength);
    // The bytes the device received are exactly the array's eight bytes, 0xA0 through 0xA7.
    EXPECT_EQ(std::vector<BYTE>(data.GetData(), data.GetData() + 8), LogData(0, EMU_DATA_OUT));
}

TEST_F(StiifLoaded, NoDataBlockReachesTheDevice)
{
    sti.ExecNoData(Block({0x00, 0, 0, 0, 0, 0}));
    std::vector<EmuLogEntry> log = Log(EMU_LOG_ESCAPE);
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(PassThroughNoData, log[0].mode);
    EXPECT_EQ(6u, log[0].cdbLength);
    EXPECT_EQ(0u, log[0].dataLength);
    EXPECT_TRUE(log[0].good);
}

// One failing command: which call to use, the opcode the emulator fails, the sense key/ASC/ASCQ it
// reports, and the text the error must carry.
struct FailureCase {
    const char* what;
    int op;  // 0 read, 1 write, 2 no data
    BYTE opcode;
    BYTE key, asc, ascq;
    const char* message;
};

// Only the short description is printed, so the generated test name holds no bytes from the other
// fields.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.what;
}

class StiifFailure : public StiifLoaded, public testing::WithParamInterface<FailureCase> {};

TEST_P(StiifFailure, ThrowsTheDevicesSenseAndMessage)
{
    const FailureCase& c = GetParam();
    // The emulator is armed to answer this opcode with the given sense.
    emu.InjectSense(c.opcode, c.key, c.asc, c.ascq, 1);
    CMsgBuffer block = Block({c.opcode, 0, 0, 0, 4, 0});
    BYTE buffer[4] = {1, 2, 3, 4};
    std::unique_ptr<CCmdError> error;
    try {
        if (c.op == 0)
            sti.ReadRaw(block, buffer, sizeof buffer);
        else if (c.op == 1)
            sti.WriteRaw(block, buffer, sizeof buffer);
        else
            sti.ExecNoData(block);
    } catch (CCmdError* e) {
        // Taking ownership here deletes the thrown error even when a later assertion ends the test
        // early.
        error.reset(e);
    }
    ASSERT_TRUE(error) << "no error thrown";
    EXPECT_TRUE(error->HasSense());
    EXPECT_EQ(c.key, error->GetSenseKey());
    EXPECT_EQ(c.asc, error->GetASC());
    EXPECT_EQ(c.ascq, error->GetASCQ());
    EXPECT_STREQ(c.message, error->GetErrorMessage());

    // The failed block and exactly one REQUEST SENSE.
    std::vector<EmuLogEntry> log = Log(EMU_LOG_ESCAPE);
    // Exactly two escapes: the failed block was not retried, and its sense was fetched once.
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ(c.opcode, log[0].cdb[0]);
    EXPECT_EQ(0x03, log[1].cdb[0]);

    // The transport stays usable.
    sti.ExecNoData(Block({0x00, 0, 0, 0, 0, 0}));
}

// The last case's sense is not in the message table, so the text is "Unknown error." followed by
// key, ASC and ASCQ in decimal: 3, 0x80 = 128, 3.
INSTANTIATE_TEST_SUITE_P(
    Senses, StiifFailure,
    testing::Values(FailureCase{"read, cover open", 0, 0x12, 3, 0x80, 0x01, "Scanner cover is open."},
                    FailureCase{"write, hardware", 1, 0x2A, 4, 0x44, 0x00, "Scanner hardware problem."},
                    FailureCase{"no data, invalid cdb", 2, 0x00, 5, 0x24, 0x00, "Invalid cdb"},
                    FailureCase{"no data, unlisted sense", 2, 0x00, 3, 0x80, 0x03, "Unknown error. 3-128-3"}));

TEST_F(StiifLoaded, DeviceStatusComesFromTheDriver)
{
    emu.SetDeviceStatus(0x1234);
    EXPECT_EQ(0x1234u, sti.GetDeviceStatus());
}

TEST_F(StiifLoaded, BadBlockLengthIsRefusedWithoutAStaleDeviceError)
{
    // Leave sense data behind in the device proxy first.
    emu.InjectSense(0x00, SENSE_COVER_OPEN, 1);
    // This first command fails and leaves the cover-open sense behind; the length checks below
    // must not report it.
    try {
        sti.ExecNoData(Block({0x00, 0, 0, 0, 0, 0}));
    } catch (CCmdError* e) {
        delete e;
    }
    emu.ClearLog();

    CMsgBuffer empty;
    // Both an empty block and an 11-byte block are refused before any escape is sent, as the empty
    // log at the end shows.
    CMsgBuffer tooLong(11);
    for (CMsgBuffer* block : {&empty, &tooLong}) {
        std::unique_ptr<CCmdError> error;
        try {
            sti.ExecNoData(*block);
        } catch (CCmdError* e) {
            error.reset(e);
        }
        ASSERT_TRUE(error);
        EXPECT_FALSE(error->HasSense());
        EXPECT_STRNE("Scanner cover is open.", error->GetErrorMessage());
    }
    EXPECT_TRUE(Log(EMU_LOG_ESCAPE).empty());
}

TEST_F(StiifTest, CommandsWithoutALoadedDeviceThrowATextError)
{
    CMsgBuffer block = Block({0x00, 0, 0, 0, 0, 0});
    BYTE buffer[4] = {};
    // Index 3 covers GetDeviceStatus, which must also throw a text-only error when nothing is
    // loaded.
    for (int op = 0; op < 4; ++op) {
        SCOPED_TRACE(op);
        std::unique_ptr<CCmdError> error;
        try {
            if (op == 0)
                sti.ReadRaw(block, buffer, sizeof buffer);
            else if (op == 1)
                sti.WriteRaw(block, buffer, sizeof buffer);
            else if (op == 2)
                sti.ExecNoData(block);
            else
                sti.GetDeviceStatus();
        } catch (CCmdError* e) {
            error.reset(e);
        }
        ASSERT_TRUE(error);
        EXPECT_FALSE(error->HasSense());
        EXPECT_FALSE(error->GetText().IsEmpty());
    }
    // No call reached the emulator at all.
    EXPECT_EQ(0u, emu.GetLogCount());
}

}  // namespace
