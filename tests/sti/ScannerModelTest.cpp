// The device model on its own: handlers, sense, planned faults, state bytes.
#include "ScannerModel.h"
#include "StandardCommands.h"

#include <gtest/gtest.h>

using namespace txemu;

namespace {

// Builds a block by appending each listed byte to cdb and counting it in cdbLength, so the list's
// size is the block's length (6 or 10 here) and must fit in cdb; direction and readLength default
// to no data and zero.
ScsiCommand Block(std::initializer_list<uint8_t> bytes, DataDirection dir = DataDirection::None, size_t read = 0)
{
    ScsiCommand c;
    for (uint8_t b : bytes)
        c.cdb[c.cdbLength++] = b;
    c.direction = dir;
    c.readLength = read;
    return c;
}

// Each test gets its own table and state; the state carries pending sense and planned faults from
// one Run to the next, so the order of calls within a test matters.
class ScannerModelTest : public testing::Test {
protected:
    ScsiResponse Run(const ScsiCommand& c) { return ExecuteCommand(table, state, c); }
    std::vector<uint8_t> Sense()
    {
        // REQUEST SENSE with allocation length 14: the fixed-format reply is 8 header bytes plus
        // the additional length of 6. Reading it also clears the pending sense, so each call sees
        // only what happened since the last.
        ScsiResponse r = Run(Block({0x03, 0, 0, 0, 14, 0}, DataDirection::In, 14));
        EXPECT_TRUE(r.good);
        return r.dataIn;
    }

    CommandTable table;
    ScannerState state;
    void SetUp() override { AddStandardCommands(table); }
};

TEST_F(ScannerModelTest, InquiryNamesTheScannerPaddedWithBlanks)
{
    ScsiResponse r = Run(Block({0x12, 0, 0, 0, 36, 0}, DataDirection::In, 36));
    ASSERT_TRUE(r.good);
    ASSERT_EQ(36u, r.dataIn.size());
    EXPECT_EQ(6, r.dataIn[0]);
    // Bytes 8 to 35 are 28 characters: vendor (8), product (16) and revision (4), padded with
    // blanks.
    EXPECT_EQ("TARVO   TX-K480II       1.00", std::string(r.dataIn.begin() + 8, r.dataIn.end()));
}

TEST_F(ScannerModelTest, InquiryAnswersNoMoreThanItsAllocationLength)
{
    // Allocation length 5 in byte 4 caps the reply even though the caller has room for 36.
    ScsiResponse r = Run(Block({0x12, 0, 0, 0, 5, 0}, DataDirection::In, 36));
    ASSERT_TRUE(r.good);
    EXPECT_EQ(5u, r.dataIn.size());
}

struct RefusalCase {
    const char* what;
    ScsiCommand cmd;
    uint8_t asc;
};

TEST_F(ScannerModelTest, RefusedBlocksLeaveIllegalRequestSenseOnce)
{
    // Opcode 0xF7 has no handler and gives ASC 0x20. The other three reach a known command but
    // with something it refuses: a page it does not serve, a 10-byte block for a 6-byte command,
    // or data sent to a command that only reads. Each of these gives ASC 0x24.
    const RefusalCase cases[] = {
        {"unknown opcode", Block({0xF7, 0, 0, 0, 0, 0}), 0x20},
        {"unknown vital product page", Block({0x12, 1, 0x80, 0, 30, 0}, DataDirection::In, 30), 0x24},
        {"10-byte TEST UNIT READY", Block({0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 0x24},
        {"data sent to INQUIRY", Block({0x12, 0, 0, 0, 36, 0}, DataDirection::Out), 0x24},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScsiResponse r = Run(c.cmd);
        EXPECT_FALSE(r.good);
        EXPECT_TRUE(r.dataIn.empty());
        std::vector<uint8_t> s = Sense();
        ASSERT_EQ(14u, s.size());
        EXPECT_EQ(0x70, s[0]);
        EXPECT_EQ(5, s[2]);
        EXPECT_EQ(6, s[7]);
        EXPECT_EQ(c.asc, s[12]);
        EXPECT_EQ(0, s[13]);
        // Read once, then gone.
        EXPECT_EQ(0, Sense()[2]);
    }
}

TEST_F(ScannerModelTest, GoodCommandClearsStaleSense)
{
    EXPECT_FALSE(Run(Block({0xF7, 0, 0, 0, 0, 0})).good);
    EXPECT_TRUE(Run(Block({0x00, 0, 0, 0, 0, 0})).good);
    // The ASC 0x20 left by the failure is gone because the good TEST UNIT READY replaced the
    // pending sense.
    EXPECT_EQ(0, Sense()[12]);
}

TEST_F(ScannerModelTest, PlannedFaultHitsOnlyItsOpcodeAndCount)
{
    InjectedFault f;
    f.opcode = 0x00;
    f.sense.key = 3;
    f.sense.asc = 0x3A;
    // count is how many matching commands the fault fails before it is dropped from state.faults.
    f.count = 2;
    state.faults.push_back(f);

    // INQUIRY (0x12) passes and does not use up the count, since the fault matches opcode 0x00
    // only.
    EXPECT_TRUE(Run(Block({0x12, 0, 0, 0, 36, 0}, DataDirection::In, 36)).good);
    for (int i = 0; i < 2; ++i) {
        ScsiResponse r = Run(Block({0x00, 0, 0, 0, 0, 0}));
        EXPECT_FALSE(r.good);
        std::vector<uint8_t> s = Sense();
        EXPECT_EQ(3, s[2]);
        EXPECT_EQ(0x3A, s[12]);
    }
    EXPECT_TRUE(Run(Block({0x00, 0, 0, 0, 0, 0})).good);
    EXPECT_TRUE(state.faults.empty());
}

TEST_F(ScannerModelTest, VendorFamilyAnswersUnknownSubcodeAsInvalidField)
{
    // The two blocks differ only in byte 2, so 0x53 finds the 0xFF family but no subcode and is
    // refused with ASC 0x24 rather than 0x20.
    table.AddVendor(0xFF, 0x52, {[](DeviceState&, const ScsiCommand&) { return ScsiResponse::Data({1, 2, 3, 4}); },
                                 10, DataDirection::In});
    EXPECT_TRUE(Run(Block({0xFF, 0, 0x52, 0, 0, 0, 0, 0, 4, 0}, DataDirection::In, 4)).good);
    EXPECT_FALSE(Run(Block({0xFF, 0, 0x53, 0, 0, 0, 0, 0, 4, 0}, DataDirection::In, 4)).good);
    EXPECT_EQ(0x24, Sense()[12]);
}

TEST(FixedSense, IncorrectLengthCarriesTheResidue)
{
    SenseData s;
    s.key = 0;
    s.ili = true;
    s.info = 0x00012345;
    std::vector<uint8_t> b = BuildFixedSense(s);
    // With info given, byte 0 is 0x70 with its top bit set; ILI is bit 0x20 of byte 2 over key 0,
    // and info goes big-endian into bytes 3 to 6.
    EXPECT_EQ(0xF0, b[0]);
    EXPECT_EQ(0x20, b[2]);
    EXPECT_EQ((std::vector<uint8_t>{0x00, 0x01, 0x23, 0x45}), std::vector<uint8_t>(b.begin() + 3, b.begin() + 7));
}

TEST(ScannerStateBytes, RoundTripKeepsEverything)
{
    ScannerState st;
    st.device.identity.revision = "0.9B";
    st.device.present = false;
    st.device.pendingSense.key = 4;
    st.device.deviceStatus = 0x12345678;
    InjectedFault f;
    f.opcode = 0x28;
    f.count = 3;
    st.faults.push_back(f);
    LogRecord rec;
    rec.escapeCode = 1;
    rec.cdb[0] = 0x2A;
    rec.cdbLength = 10;
    rec.dataOut = {1, 2, 3};
    rec.replyIn.length = 1024;
    // replyIn holds a length and (offset, value) marks, not every byte; Bytes() expands it for
    // comparison.
    rec.replyIn.marks = {{0, 0x62}, {1023, 0x62}};
    rec.good = false;
    rec.sense.asc = 0x20;
    st.log.push_back(rec);

    std::vector<uint8_t> bytes = SerializeState(st);
    ScannerState back;
    ASSERT_TRUE(DeserializeState(bytes, &back));
    // Serializing the read-back state yields the same bytes, so every field set above survived the
    // round trip.
    EXPECT_EQ(bytes, SerializeState(back));
    EXPECT_EQ("0.9B", back.device.identity.revision);
    ASSERT_EQ(1u, back.log.size());
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), back.log[0].dataOut);
    EXPECT_EQ(rec.replyIn.Bytes(), back.log[0].replyIn.Bytes());

    // Cut short or with a byte too many: refused, target untouched.
    ScannerState untouched;
    bytes.pop_back();
    EXPECT_FALSE(DeserializeState(bytes, &untouched));
    // The first push restores the length with a 0 in the last place; the second makes it one byte
    // longer than written.
    bytes.push_back(0);
    bytes.push_back(0);
    EXPECT_FALSE(DeserializeState(bytes, &untouched));
    // The serialized state had present set to false, so a true here shows that the refused reads
    // wrote nothing into the target.
    EXPECT_TRUE(untouched.device.present);
}

}  // namespace
