// Cutting a firmware image along the flash maps, away from any device.
#include "FirmLoadImage.h"
#include "FirmwareErrors.h"
#include "FlashMapParvaneSub.h"
#include "FlashMapVask.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One S3 data record line with a correct checksum.
std::string S3Line(DWORD address, const std::vector<BYTE>& data)
{
    // The byte count is the data length plus 4 address bytes plus 1 checksum byte, and it also
    // goes into the sum. For 16 data bytes at 0x10000010 the line starts "S31510000010".
    unsigned sum = (unsigned)data.size() + 5;
    char text[16];
    std::snprintf(text, sizeof text, "S3%02X%08X", (unsigned)data.size() + 5, (unsigned)address);
    std::string line = text;
    // Each of the four address bytes is added, low byte first; the order does not change the sum.
    for (int i = 0; i < 4; ++i)
        sum += (address >> (8 * i)) & 0xFF;
    for (BYTE b : data) {
        std::snprintf(text, sizeof text, "%02X", b);
        line += text;
        sum += b;
    }
    // The checksum is the ones' complement of the low byte of the sum, written as two upper-case
    // hex digits.
    std::snprintf(text, sizeof text, "%02X", ~sum & 0xFF);
    return line + text;
}

std::vector<BYTE> Counting(BYTE first, size_t n)
{
    std::vector<BYTE> v(n);
    // The cast wraps past 0xFF, so Counting(0xF8, 16) ends at 0x07.
    for (size_t i = 0; i < n; ++i)
        v[i] = (BYTE)(first + i);
    return v;
}

CAddressDataEx* Record(const std::string& line)
{
    CAddressDataEx* p = new CAddressDataEx;
    // Parse's outcome is not looked at here, so a corrupt line still enters the list;
    // CorruptRecordStopsTheCut expects the cut itself to report it.
    p->Parse(line.c_str());
    return p;
}

// Collects what CutFirmwareImage reports: each announced region address, each delivered block
// (owned and deleted here), and the returned byte total.
struct Cut {
    std::vector<DWORD> regions;
    std::vector<CAddressData*> blocks;
    DWORD total = 0;
    ~Cut()
    {
        for (CAddressData* p : blocks)
            delete p;
    }
};

void CutInto(Cut& cut, CAddressDataList& records, int nSubArea)
{
    // Both maps are built fresh for each cut, and the event lambdas hold `cut` by reference, so
    // `cut` must outlive the call.
    CVaskFlash mainMap;
    CParvaneSubFlash subMap;
    FirmwareCutEvents events;
    events.onRegion = [&](DWORD a) { cut.regions.push_back(a); };
    events.onBlock = [&](CAddressData* p) { cut.blocks.push_back(p); };
    cut.total = CutFirmwareImage(records, mainMap, subMap, nSubArea, events);
}

TEST(FirmwareRange, RoundsUpToWhole8KiB)
{
    const struct {
        DWORD declared, range;
    } cases[] = {{0, 0}, {1, 8192}, {8192, 8192}, {8193, 16384}, {10000, 16384}, {0xFFFFFFFFu, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declared);
        // The last one wraps as the 32-bit total does: no file declares 4 GiB.
        EXPECT_EQ(c.range, RoundUpFirmwareRange(c.declared));
    }
}

TEST(SubFlashArea, VersionFrom100TakesTheSecondArea)
{
    const struct {
        int read;
        const char* version;
        int area;
    } cases[] = {{1, "099", 0}, {1, "100", 1}, {1, "101", 1}, {1, "1", 0}, {1, "", 0}, {0, "101", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(c.area, SelectSubFlashArea(c.read, c.version));
    }
}

TEST(CutFirmwareImage, RecordsLandInTheirRegionsAndTheRestStaysErased)
{
    CAddressDataList records;
    records.AddTail(Record("S00600004844521B")); // header: an empty block
    // These fill offsets 0x10..0x1F of region 0. Offsets 0x0F and 0x20 keep the erased 0xFF.
    records.AddTail(Record(S3Line(0x10000010, Counting(0x10, 16))));
    // Straddles regions 0 and 1.
    records.AddTail(Record(S3Line(0x1000FFF8, Counting(0x80, 16))));
    // Region 0x10020000 gets no record, so it yields no block, though it is still announced.
    records.AddTail(Record(S3Line(0x10030000, Counting(0x40, 4))));
    // Outside every region: ignored.
    records.AddTail(Record(S3Line(0x30000000, Counting(0x01, 8))));
    // Lands at offset 0x100 of the 0x8000-byte sub area block that starts at 0x8000.
    records.AddTail(Record(S3Line(0x00008100, Counting(0x20, 8)))); // sub area 0
    records.AddTail(Record("S70500000000FA"));

    Cut cut;
    CutInto(cut, records, 0);

    ASSERT_EQ(4u, cut.blocks.size());
    const DWORD expected[] = {0x10000000, 0x10010000, 0x10030000, 0x8000};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], cut.blocks[i]->GetAddress()) << i;
    // Every main region was announced, in order, and no sub area.
    ASSERT_EQ(512u, cut.regions.size());
    EXPECT_EQ(0x10000000u, cut.regions.front());
    // 0x10000000 + 511 * 0x10000 = 0x11FF0000. The sub area is never passed to onRegion.
    EXPECT_EQ(0x11FF0000u, cut.regions.back()); // 512 regions of 64 KiB

    const CAddressData& r0 = *cut.blocks[0];
    ASSERT_EQ(0x10000, r0.GetLength());
    EXPECT_EQ(0xFF, r0.GetData()[0x0F]);
    EXPECT_EQ(0x10, r0.GetData()[0x10]);
    EXPECT_EQ(0x1F, r0.GetData()[0x1F]);
    EXPECT_EQ(0xFF, r0.GetData()[0x20]);
    // Bytes 0x80..0x87 of the straddling record fill the last 8 bytes of region 0. The next test
    // shows its other 8 bytes, 0x88..0x8F, opening region 1.
    EXPECT_EQ(0x80, r0.GetData()[0xFFF8]);
    EXPECT_EQ(0x87, r0.GetData()[0xFFFF]);
    const CAddressData& r1 = *cut.blocks[1];
    EXPECT_EQ(0x88, r1.GetData()[0]);
    EXPECT_EQ(0x8F, r1.GetData()[7]);
    EXPECT_EQ(0xFF, r1.GetData()[8]);
    EXPECT_EQ(0x40, cut.blocks[2]->GetData()[0]);
    EXPECT_EQ(0x43, cut.blocks[2]->GetData()[3]);
    ASSERT_EQ(0x8000, cut.blocks[3]->GetLength());
    EXPECT_EQ(0x20, cut.blocks[3]->GetData()[0x100]);
    EXPECT_EQ(0xFF, cut.blocks[3]->GetData()[0xFF]);
    // Three 64 KiB main blocks plus the 32 KiB sub area block. Regions without data add nothing.
    EXPECT_EQ(3u * 0x10000 + 0x8000, cut.total);
}

TEST(CutFirmwareImage, StraddlingRecordStaysListedAndOtherRecordsGo)
{
    CAddressDataList records;
    records.AddTail(Record(S3Line(0x10000000, Counting(0x00, 16))));
    records.AddTail(Record(S3Line(0x1000FFF8, Counting(0x80, 16))));
    CAddressData block(0x10000000, nullptr, 0x10000);

    // All 16 bytes of the first record plus the first 8 of the straddling one are laid in, giving
    // 24.
    EXPECT_EQ(16 + 8, FillFirmwareBlock(records, block));

    // Only the record that lay wholly inside left the list.
    ASSERT_EQ(1, records.GetCount());
    POSITION pos = records.GetHeadPosition();
    // The straddling record is kept so the next region can take its remaining bytes.
    EXPECT_EQ(0x1000FFF8u, records.GetNextBlock(pos)->GetAddress());
}

TEST(CutFirmwareImage, RepeatedAndOverlappingRecordsAreLaidInByAddress)
{
    // The same 16 bytes twice, then the next 16: none may be skipped.
    {
        CAddressDataList records;
        records.AddTail(Record(S3Line(0x10000000, std::vector<BYTE>(16, 0x11))));
        records.AddTail(Record(S3Line(0x10000000, std::vector<BYTE>(16, 0x11))));
        records.AddTail(Record(S3Line(0x10000010, std::vector<BYTE>(16, 0x22))));
        CAddressData block(0x10000000, nullptr, 32);
        // The duplicate must not cause the following record at 0x10000010 to be dropped. All three
        // records leave the list.
        EXPECT_GT(FillFirmwareBlock(records, block), 0);
        EXPECT_EQ(std::vector<BYTE>(16, 0x11), std::vector<BYTE>(block.GetData(), block.GetData() + 16));
        EXPECT_EQ(std::vector<BYTE>(16, 0x22), std::vector<BYTE>(block.GetData() + 16, block.GetData() + 32));
        EXPECT_EQ(0, records.GetCount());
    }
    // A later record overwrites an earlier one where they overlap; bytes
    // no record covers stay erased.
    {
        CAddressDataList records;
        records.AddTail(Record(S3Line(0x10000000, Counting(0x00, 16))));
        records.AddTail(Record(S3Line(0x10000008, std::vector<BYTE>(16, 0xA5))));
        records.AddTail(Record(S3Line(0x10000004, std::vector<BYTE>(2, 0x5A))));
        CAddressData block(0x10000000, nullptr, 40);
        FillFirmwareBlock(records, block);
        // The expected image repeats the list order: 0..15, then 0xA5 over 8..23, then 0x5A over
        // 4..5. Bytes 24..39 stay 0xFF.
        std::vector<BYTE> want(40, 0xFF);
        for (int i = 0; i < 16; ++i)
            want[i] = (BYTE)i;
        for (int i = 8; i < 24; ++i)
            want[i] = 0xA5;
        want[4] = want[5] = 0x5A;
        EXPECT_EQ(want, std::vector<BYTE>(block.GetData(), block.GetData() + 40));
    }
}

TEST(CutFirmwareImage, FileWithNothingForAnyRegionGivesNoBlock)
{
    CAddressDataList records;
    records.AddTail(Record("S00600004844521B"));
    records.AddTail(Record(S3Line(0x30000000, Counting(0x01, 8))));  // outside every region
    Cut cut;
    CutInto(cut, records, 0);
    // A file whose only records lie outside every region yields no block and a total of 0.
    EXPECT_TRUE(cut.blocks.empty());
    EXPECT_EQ(0u, cut.total);
}

TEST(CutFirmwareImage, SecondSubAreaTakesItsOwnRecords)
{
    CAddressDataList records;
    records.AddTail(Record(S3Line(0x00008000, Counting(0x20, 8))));  // area 0 only
    records.AddTail(Record(S3Line(0x00104010, Counting(0x30, 8))));  // area 1

    Cut cut;
    CutInto(cut, records, 1);

    ASSERT_EQ(1u, cut.blocks.size());
    // The area 1 block starts at 0x104000 and is 0xC000 long. The record at 0x104010 lands at
    // offset 0x10, and the area 0 record at 0x8000 is left out.
    EXPECT_EQ(0x104000u, cut.blocks[0]->GetAddress());
    ASSERT_EQ(0xC000, cut.blocks[0]->GetLength());
    EXPECT_EQ(0x30, cut.blocks[0]->GetData()[0x10]);
    EXPECT_EQ(0xC000u, cut.total);
}

TEST(CutFirmwareImage, CorruptRecordStopsTheCut)
{
    const std::string good = S3Line(0x10010000, Counting(0x00, 16));
    std::string bad = good;
    // Index 14 is the high digit of the second data byte, since "S3", the count and the address
    // take indexes 0..11. For this line that digit is '0', so it becomes '1' and the sum no longer
    // matches.
    bad[14] = bad[14] == '0' ? '1' : '0'; // one data character changed: checksum fails
    const struct {
        const char* what;
        std::string line;
    } cases[] = {{"checksum", bad}, {"lower-case hex", "S3091001000000abcdef12" }};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CAddressDataList records;
        records.AddTail(Record(S3Line(0x10000000, Counting(0x00, 16))));
        records.AddTail(Record(c.line));
        Cut cut;
        bool thrown = false;
        try {
            CutInto(cut, records, 0);
        } catch (const CRecordDecodeError& e) {
            // The error must name the address of the bad record, not only be thrown.
            thrown = e.GetAddress() == 0x10010000u;
        }
        EXPECT_TRUE(thrown);
        // Not even region 0, whose record is valid, delivers a block once a later record fails.
        EXPECT_TRUE(cut.blocks.empty());
    }
}

TEST(FirmLoadTexts, CountAndRegionStatus)
{
    // The count is written as done, " / ", then total, both in decimal.
    EXPECT_STREQ("1024 / 229376", FormatFirmLoadCount(1024, 229376));
    // The address follows the text after one space, in lower-case hex with no prefix.
    EXPECT_STREQ("Creating data... at 1001f000", FormatCreatingDataStatus("Creating data...", 0x1001F000));
}

} // namespace
