// The packed records and the read-area preset as plain functions.
#include "PassThrough.h"
#include "StiWorker.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct SizeCase {
    uint32_t mode;
    uint32_t length;
    size_t request;
    size_t reply;
};

// Lets a failing parameter show as mode and length instead of raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << "mode " << c.mode << ", " << c.length << " bytes";
}

class PassThroughSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(PassThroughSizes, MatchTheRecordTable)
{
    const SizeCase& c = GetParam();
    EXPECT_EQ(c.request, PassThroughRequestSize(c.mode, c.length));
    EXPECT_EQ(c.reply, PassThroughReplySize(c.mode, c.length));
}

// Requests are 24 bytes plus at least 4 bytes of data-out: 5 bytes give 29 and 40 give 64. Replies
// are 68 plus at least 4 bytes of data-in: 8 give 76 and 128 give 196.
INSTANTIATE_TEST_SUITE_P(Records, PassThroughSizes,
                         testing::Values(SizeCase{PassThroughNoData, 0, 28, 72},
                                         SizeCase{PassThroughDataIn, 2, 28, 72},
                                         SizeCase{PassThroughDataIn, 3, 28, 72},
                                         SizeCase{PassThroughDataIn, 4, 28, 72},
                                         SizeCase{PassThroughDataIn, 8, 28, 76},
                                         SizeCase{PassThroughDataIn, 128, 28, 196},
                                         SizeCase{PassThroughDataOut, 3, 28, 72},
                                         SizeCase{PassThroughDataOut, 4, 28, 72},
                                         SizeCase{PassThroughDataOut, 5, 29, 72},
                                         SizeCase{PassThroughDataOut, 40, 64, 72}));

TEST(PassThroughRecords, LengthsBeyondA32BitSizeAreRefused)
{
    // 0xFFFFFFF0 plus the record header no longer fits in 32 bits, and the size 0 marks the
    // refusal.
    EXPECT_EQ(0u, PassThroughRequestSize(PassThroughDataOut, 0xFFFFFFF0u));
    EXPECT_EQ(0u, PassThroughReplySize(PassThroughDataIn, 0xFFFFFFF0u));
}

TEST(PassThroughRecords, ShortDataOutLiesInTheLastFourBytes)
{
    const uint8_t cdb[6] = {0x1B, 0, 0, 0, 3, 0};
    const uint8_t data[3] = {0xA1, 0xB2, 0xC3};
    std::vector<uint8_t> req(28, 0xEE);
    ASSERT_TRUE(BuildPassThroughRequest(req.data(), req.size(), PassThroughDataOut, cdb, 6, data, 3));
    // Mode 2 sits at offset 0, the block at offset 4, its length 6 at offset 14, the data length 3
    // at offset 20 and the data at offset 24. The 0xEE fill is overwritten everywhere, including
    // the zero in the unused last byte.
    const std::vector<uint8_t> expected = {2, 0, 0, 0, 0x1B, 0, 0, 0, 3, 0, 0, 0, 0, 0, 6, 0,
                                           0, 0, 0, 0, 3,    0, 0, 0, 0xA1, 0xB2, 0xC3, 0};
    EXPECT_EQ(expected, req);
}

TEST(PassThroughRecords, BuildThenParseGivesTheBlockBack)
{
    const uint8_t cdb[10] = {0x2A, 0, 0x8C, 0, 0, 0, 0, 0, 0x28, 0};
    std::vector<uint8_t> data(40);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (uint8_t)(i + 1);
    std::vector<uint8_t> req(PassThroughRequestSize(PassThroughDataOut, 40));
    // A 10-byte block fills the block field, and the data follows in a 64-byte record.
    ASSERT_TRUE(BuildPassThroughRequest(req.data(), req.size(), PassThroughDataOut, cdb, 10, data.data(), 40));

    PassThroughRequestView v;
    ASSERT_TRUE(ParsePassThroughRequest(req.data(), req.size(), &v));
    EXPECT_EQ(PassThroughDataOut, v.mode);
    EXPECT_EQ(10, v.cdbLength);
    EXPECT_EQ(0, memcmp(cdb, v.cdb, 10));
    EXPECT_EQ(40u, v.dataLength);
    // dataOut points into the record, so the bytes are read back from req itself.
    EXPECT_EQ(std::vector<uint8_t>(v.dataOut, v.dataOut + 40), data);
}

TEST(PassThroughRecords, ParseRefusesRecordsThatLie)
{
    const uint8_t cdb[6] = {0x00};
    uint8_t data[40] = {};
    std::vector<uint8_t> req(64);
    ASSERT_TRUE(BuildPassThroughRequest(req.data(), req.size(), PassThroughDataOut, cdb, 6, data, 40));
    PassThroughRequestView v;
    // The announced 40 bytes do not fit in the 28 passed.
    EXPECT_FALSE(ParsePassThroughRequest(req.data(), 28, &v));
    EXPECT_FALSE(ParsePassThroughRequest(req.data(), 27, &v));

    std::vector<uint8_t> bad = req;
    bad[0] = 3;  // no such mode
    EXPECT_FALSE(ParsePassThroughRequest(bad.data(), bad.size(), &v));
    bad = req;
    // The block field holds 10 bytes, so 11 is too long, and 0 is refused as well.
    bad[14] = 11;  // block longer than its field
    EXPECT_FALSE(ParsePassThroughRequest(bad.data(), bad.size(), &v));
    bad[14] = 0;
    EXPECT_FALSE(ParsePassThroughRequest(bad.data(), bad.size(), &v));
}

TEST(PassThroughRecords, BuildRefusesWhatCannotFit)
{
    const uint8_t cdb[12] = {};
    uint8_t data[8] = {};
    std::vector<uint8_t> req(64);
    // A 12-byte block does not fit the 10-byte field.
    EXPECT_FALSE(BuildPassThroughRequest(req.data(), req.size(), PassThroughNoData, cdb, 12, nullptr, 0));
    // 8 bytes of data-out need 32 bytes and only 28 are given.
    EXPECT_FALSE(BuildPassThroughRequest(req.data(), 28, PassThroughDataOut, cdb, 6, data, 8));
}

// Returns where StiPresetReadArea wrote 0x62, and requires every other byte to stay zero.
std::vector<size_t> PresetOffsets(DWORD length)
{
    std::vector<BYTE> area(length, 0);
    StiPresetReadArea(area.data(), length);
    std::vector<size_t> at;
    for (size_t i = 0; i < area.size(); ++i) {
        if (area[i] == 0x62)
            at.push_back(i);
        else
            EXPECT_EQ(0, area[i]) << "offset " << i;
    }
    return at;
}

TEST(ReadAreaPreset, MarksFirstLastAndEveryOtherHalfKilobyte)
{
    // Under 512 bytes nothing is marked, and 512 gets only the first and last bytes. Each further
    // half kilobyte adds a mark 256 into the block before it: 1024 adds 256 and 1536 adds 768.
    // 1537 also adds 1280, because the block from 1024 to 1535 now ends before the last byte.
    EXPECT_EQ((std::vector<size_t>{0, 256, 1023}), PresetOffsets(1024));
    EXPECT_EQ((std::vector<size_t>{0, 511}), PresetOffsets(512));
    EXPECT_EQ((std::vector<size_t>{0, 256, 768, 1535}), PresetOffsets(1536));
    EXPECT_EQ((std::vector<size_t>{0, 256, 768, 1280, 1536}), PresetOffsets(1537));
    EXPECT_TRUE(PresetOffsets(511).empty());
    EXPECT_TRUE(PresetOffsets(0).empty());
}

}  // namespace
