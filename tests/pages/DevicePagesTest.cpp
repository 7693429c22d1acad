/*
 * Checks the byte layout helpers for device pages: big-endian getters and setters at arbitrary
 * offsets, the ten-byte transfer blocks that name a page by data type, qualifier and length, and
 * the field offsets of the counter, settings, status, information, checksum and light-adjustment
 * pages. Pages are built by hand or from seeded noise, so each test can tell which bytes an
 * operation touched. The counter tests also pin the derived roller and pad counts and how they
 * wrap.
 */
#include "DevicePages.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace DevicePage;

namespace {

// Each int is narrowed to its low byte, so expected pages can be written as brace lists.
std::vector<uint8_t> Bytes(std::initializer_list<int> list)
{
    std::vector<uint8_t> v;
    for (int b : list)
        v.push_back((uint8_t)b);
    return v;
}

// A fixed seed always yields the same bytes, taken from bits 16 to 23 of a linear congruential
// state, so failures repeat and untouched bytes are rarely zero.
std::vector<uint8_t> Noise(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    for (auto& b : v) {
        seed = seed * 1103515245u + 12345u;
        b = (uint8_t)(seed >> 16);
    }
    return v;
}

} // namespace

TEST(PageFields, BigEndianAccessors)
{
    std::vector<uint8_t> p(8, 0);
    SetDword(p.data(), 0, 0x12345678);
    SetWord(p.data(), 4, 0xABCD);
    SetUInt24(p.data(), 5, 0x010203);  // overlaps the word's low byte
    // Byte 5 now holds 0x01 rather than 0xCD: the later write wins where fields overlap.
    EXPECT_EQ(Bytes({0x12, 0x34, 0x56, 0x78, 0xAB, 0x01, 0x02, 0x03}), p);
    EXPECT_EQ(0x12345678u, GetDword(p.data(), 0));
    // Offsets need no alignment: the word at 1 is built from bytes 1 and 2.
    EXPECT_EQ(0x3456u, GetWord(p.data(), 1));
    EXPECT_EQ(0x010203u, GetUInt24(p.data(), 5));
    EXPECT_EQ(0xABu, GetByte(p.data(), 4));
    SetByte(p.data(), 7, 0x1FF);
    EXPECT_EQ(0xFF, p[7]);
    SetWord(p.data(), 0, 0x12345);  // low 16 bits only
    EXPECT_EQ(0x23, p[0]);
    EXPECT_EQ(0x45, p[1]);
}

TEST(PageFields, TransferBlocks)
{
    uint8_t cdb[Transfer10::Size];
    Transfer10::Build(cdb, Transfer10::OpRead, KeyBuffer::DataType, 0, KeyBuffer::Size);
    // Opcode at byte 0, data type at 2, qualifier as a word at 4, length as 24 bits at 6 to 8, and
    // byte 9 zero; KeyBuffer's eight bytes give 0, 0, 0x08.
    EXPECT_EQ(Bytes({0x28, 0, 0x84, 0, 0, 0, 0, 0, 0x08, 0}), std::vector<uint8_t>(cdb, cdb + 10));
    Transfer10::Build(cdb, Transfer10::OpWrite, DeviceSettingsPage::DataType,
                      DeviceSettingsPage::Qualifier, DeviceSettingsPage::Size);
    // The settings page shares data type 0x8C with the counter page below and is told apart by its
    // qualifier of 1 in byte 5; its length is 0x80.
    EXPECT_EQ(Bytes({0x2A, 0, 0x8C, 0, 0, 1, 0, 0, 0x80, 0}), std::vector<uint8_t>(cdb, cdb + 10));
    Transfer10::Build(cdb, Transfer10::OpRead, CounterPage::DataType, CounterPage::Qualifier, 0x123456);
    // A length of 0x123456 lands high byte first in bytes 6 to 8.
    EXPECT_EQ(Bytes({0x28, 0, 0x8C, 0, 0, 0, 0x12, 0x34, 0x56, 0}), std::vector<uint8_t>(cdb, cdb + 10));
    Transfer10::Build(cdb, Transfer10::OpRead, CardSlotStatus::DataType, 0, CardSlotStatus::Size);
    EXPECT_EQ(0x8B, cdb[2]);
    Transfer10::Build(cdb, Transfer10::OpRead, DoubleFeedPage::DataType, 0, DoubleFeedPage::Size);
    EXPECT_EQ(Bytes({0x28, 0, 0x99, 0, 0, 0, 0, 0, 0x10, 0}), std::vector<uint8_t>(cdb, cdb + 10));
}

// A counter page as the scanner sends it, every field a distinct value.
TEST(CounterPageLayout, FieldsOfADevicePage)
{
    std::vector<uint8_t> page(CounterPage::Size, 0);
    // Written by hand rather than with SetDword, so the getters are checked against an independent
    // big-endian encoding.
    auto put32 = [&](size_t at, uint32_t v) {
        page[at] = (uint8_t)(v >> 24); page[at + 1] = (uint8_t)(v >> 16);
        page[at + 2] = (uint8_t)(v >> 8); page[at + 3] = (uint8_t)v;
    };
    put32(4, 100000);
    put32(28, 100001);
    put32(32, 11); put32(36, 12); put32(40, 13);
    page[60] = 2; page[62] = 3;
    put32(68, 40000); put32(72, 0x5F000000);
    put32(76, 30000); put32(80, 0x5F000001);
    put32(84, 40000); put32(88, 0x5F000002);
    // Eight characters fill bytes 108 to 115, and the zeroes after them end the serial.
    memcpy(&page[108], "QB000001", 8);
    put32(124, 500);

    const uint8_t* p = page.data();
    EXPECT_EQ(100000u, GetDword(p, CounterPage::TotalCount));
    EXPECT_EQ(100001u, GetDword(p, CounterPage::TotalCount2));
    EXPECT_EQ(11u, GetDword(p, CounterPage::Jam1Count));
    EXPECT_EQ(12u, GetDword(p, CounterPage::Jam2Count));
    EXPECT_EQ(13u, GetDword(p, CounterPage::Jam3Count));
    EXPECT_EQ(2, GetByte(p, CounterPage::SensorTypeFront));
    EXPECT_EQ(3, GetByte(p, CounterPage::SensorTypeBack));
    EXPECT_EQ(40000u, GetDword(p, CounterPage::RollerBase));
    EXPECT_EQ(0x5F000000u, GetDword(p, CounterPage::RollerResetTime));
    EXPECT_EQ(30000u, GetDword(p, CounterPage::PadBase));
    EXPECT_EQ(0x5F000001u, GetDword(p, CounterPage::PadResetTime));
    EXPECT_EQ(40000u, GetDword(p, CounterPage::LastResetBase));
    EXPECT_EQ(0x5F000002u, GetDword(p, CounterPage::LastResetTime));
    EXPECT_EQ(500u, GetDword(p, CounterPage::CardCount));
    char serial[CounterPage::SerialNumberLength + 1];
    EXPECT_EQ(8u, CounterPage::GetSerialNumber(p, serial));
    EXPECT_STREQ("QB000001", serial);

    // RollerCount is TotalCount minus RollerBase, 100000 - 40000 = 60000, and with true also minus
    // CardCount, 59500; PadCount uses PadBase the same way, giving 70000 and 69500.
    EXPECT_EQ(60000u, CounterPage::RollerCount(p, false));
    EXPECT_EQ(59500u, CounterPage::RollerCount(p, true));
    EXPECT_EQ(70000u, CounterPage::PadCount(p, false));
    EXPECT_EQ(69500u, CounterPage::PadCount(p, true));
}

TEST(CounterPageLayout, CountsWrapModulo2To32)
{
    std::vector<uint8_t> page(CounterPage::Size, 0);
    SetDword(page.data(), CounterPage::TotalCount, 100);
    SetDword(page.data(), CounterPage::RollerBase, 150);
    SetDword(page.data(), CounterPage::PadBase, 100);
    SetDword(page.data(), CounterPage::CardCount, 1);
    // Unsigned subtraction wraps: 100 - 150 = -50 reads as 0xFFFFFFCE, one card more gives
    // 0xFFFFFFCD, and 100 - 100 - 1 gives 0xFFFFFFFF.
    EXPECT_EQ(0xFFFFFFCEu, CounterPage::RollerCount(page.data(), false));
    EXPECT_EQ(0xFFFFFFCDu, CounterPage::RollerCount(page.data(), true));
    EXPECT_EQ(0xFFFFFFFFu, CounterPage::PadCount(page.data(), true));
}

TEST(CounterPageLayout, ClearedFieldsLeaveSerialAndSensorTypes)
{
    std::vector<uint8_t> page = Noise(CounterPage::Size, 7);
    const std::vector<uint8_t> before = page;
    // Clearing every offset in CounterFields must zero exactly the twelve dwords listed next: both
    // totals, three jam counts, the three base and time pairs and the card count; the sensor-type
    // bytes and the serial keep their noise.
    for (size_t off : CounterPage::CounterFields)
        SetDword(page.data(), off, 0);
    std::vector<bool> cleared(CounterPage::Size, false);
    for (size_t off : {4, 28, 32, 36, 40, 68, 72, 76, 80, 84, 88, 124})
        for (size_t i = 0; i < 4; ++i)
            cleared[off + i] = true;
    for (size_t i = 0; i < CounterPage::Size; ++i)
        EXPECT_EQ(cleared[i] ? 0 : before[i], page[i]) << "byte " << i;
}

TEST(CounterPageLayout, SerialNumberText)
{
    std::vector<uint8_t> page(CounterPage::Size, 0xEE);
    char out[CounterPage::SerialNumberLength + 1];

    // Twenty characters are cut to sixteen, which fill bytes 108 to 123; the bytes either side
    // stay 0xEE.
    CounterPage::SetSerialNumber(page.data(), "ABCDEFGHIJKLMNOPQRST", 20);
    EXPECT_EQ(16u, CounterPage::GetSerialNumber(page.data(), out));
    EXPECT_STREQ("ABCDEFGHIJKLMNOP", out);  // all 16 used: no terminator in the page
    EXPECT_EQ(0xEE, page[107]);
    EXPECT_EQ(0xEE, page[124]);

    // A shorter serial zero-fills the rest of its field, so the old characters past the third do
    // not come back.
    CounterPage::SetSerialNumber(page.data(), "QB1", 3);
    EXPECT_EQ(3u, CounterPage::GetSerialNumber(page.data(), out));
    EXPECT_STREQ("QB1", out);
    for (size_t i = 111; i < 124; ++i)
        EXPECT_EQ(0, page[i]) << i;
}

TEST(PageLayouts, RoundTripKeepsBytesNobodyInterprets)
{
    // Read every named field of a settings page and write it back: the
    // page must come out exactly as it came in.
    std::vector<uint8_t> page = Noise(DeviceSettingsPage::Size, 99);
    const std::vector<uint8_t> before = page;
    uint8_t* p = page.data();
    // Each getter and setter pair must use the same width at the same offset, or neighbouring
    // noise bytes would change.
    SetDword(p, DeviceSettingsPage::SleepTime, GetDword(p, DeviceSettingsPage::SleepTime));
    SetDword(p, DeviceSettingsPage::MaxDocumentLength, GetDword(p, DeviceSettingsPage::MaxDocumentLength));
    SetWord(p, DeviceSettingsPage::ScalingWord, GetWord(p, DeviceSettingsPage::ScalingWord));
    SetDword(p, DeviceSettingsPage::AutoOffTime, GetDword(p, DeviceSettingsPage::AutoOffTime));
    EXPECT_EQ(before, page);

    // A patch of one field touches only its own bytes.
    SetDword(p, DeviceSettingsPage::MaxDocumentLength, DeviceSettingsPage::LengthLong);
    SetWord(p, DeviceSettingsPage::ScalingWord, DeviceSettingsPage::ScalingUnity);
    for (size_t i = 0; i < page.size(); ++i) {
        // MaxDocumentLength spans bytes 16 to 19 and ScalingWord bytes 44 and 45; every other byte
        // must keep its noise.
        if ((i >= 16 && i < 20) || i == 44 || i == 45)
            continue;
        EXPECT_EQ(before[i], page[i]) << i;
    }
    EXPECT_EQ(Bytes({0x00, 0x0F, 0x42, 0x40}), std::vector<uint8_t>(&page[16], &page[20]));
    EXPECT_EQ(0x80, page[44]);
    EXPECT_EQ(0x00, page[45]);
}

TEST(PageLayouts, SmallPages)
{
    // Only the values shown are pinned: 0x08 and 0x18 are card events, 0x09, 0x00 and 0x01 are
    // not.
    EXPECT_TRUE(CardSlotStatus::IsCardEvent(0x08));
    EXPECT_TRUE(CardSlotStatus::IsCardEvent(0x18));
    EXPECT_FALSE(CardSlotStatus::IsCardEvent(0x09));
    EXPECT_FALSE(CardSlotStatus::IsCardEvent(0x00));
    EXPECT_FALSE(CardSlotStatus::IsCardEvent(0x01));

    // Revisions up to 0.12, including one written as "0.1 " with a trailing space, read the value
    // at offset 3; 0.13 and later read it at 7.
    struct { const char* revision; size_t offset; } dfd[] = {
        {"0.12", 3}, {"0.09", 3}, {"0.1 ", 3}, {"0.13", 7}, {"0.14", 7}, {"1.00", 7},
    };
    for (auto& c : dfd)
        EXPECT_EQ(c.offset, DoubleFeedPage::ValueOffset(c.revision)) << c.revision;

    std::vector<uint8_t> version(DeviceVersionPage::Size, 0);
    // An all-zero page counts as absent; a '1' at byte 23 is enough to make it present.
    EXPECT_FALSE(DeviceVersionPage::IsPresent(version.data()));
    version[23] = '1';
    EXPECT_TRUE(DeviceVersionPage::IsPresent(version.data()));

    std::vector<uint8_t> inquiry(InquiryData::Size, ' ');
    memcpy(&inquiry[InquiryData::Revision], "0.1B", 4);
    EXPECT_TRUE(InquiryData::IsBootRevision(inquiry.data()));
    memcpy(&inquiry[InquiryData::Revision], "0.13", 4);
    EXPECT_FALSE(InquiryData::IsBootRevision(inquiry.data()));
}

TEST(PageLayouts, DeviceInformationAndChecksumPages)
{
    // Thirty bytes: resolution words at 5 and 7 (0x0258 = 600), width and length dwords at 20 and
    // 24 (0x13F0 = 5104, 0x6E10 = 28176) and the info byte at 29.
    const std::vector<uint8_t> info = Bytes({
        0, 0, 0, 0, 0, 0x02, 0x58, 0x02, 0x58, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x00, 0x00, 0x13, 0xF0, 0x00, 0x00, 0x6E, 0x10, 0, 0x5A});
    ASSERT_EQ(DeviceInfoPage::Size, info.size());
    EXPECT_EQ(600, GetWord(info.data(), DeviceInfoPage::BaseXResolution));
    EXPECT_EQ(600, GetWord(info.data(), DeviceInfoPage::BaseYResolution));
    EXPECT_EQ(5104u, GetDword(info.data(), DeviceInfoPage::MaxWidth));
    EXPECT_EQ(28176u, GetDword(info.data(), DeviceInfoPage::MaxLength));
    EXPECT_EQ(0x5A, GetByte(info.data(), DeviceInfoPage::InfoByte));

    std::vector<uint8_t> sum(ChecksumPage::Size, 0);
    SetDword(sum.data(), ChecksumPage::FirstAddress, 0x10000000);
    // The last address is inclusive, first + 0x80000 - 1, stored at 4; bytes 8 to 11 stay zero.
    SetDword(sum.data(), ChecksumPage::LastAddress, 0x10000000 + 0x80000 - 1);
    EXPECT_EQ(Bytes({0x10, 0, 0, 0, 0x10, 0x07, 0xFF, 0xFF, 0, 0, 0, 0}), sum);
}

TEST(PageLayouts, LightAdjustmentOffsetsFitTheirPage)
{
    // Each u16 field must end inside the 176-byte page and no two fields
    // may share a byte.
    struct Field { size_t off, width; };
    std::vector<Field> fields;
    for (size_t i = 0; i < 3; ++i) {
        fields.push_back({LightAdjPage::GrayFrontLED + 2 * i, 2});
        fields.push_back({LightAdjPage::GrayBackLED + 2 * i, 2});
        fields.push_back({LightAdjPage::RedEmphFrontLED + 2 * i, 2});
        fields.push_back({LightAdjPage::EmbossFrontLED + 2 * i, 2});
        fields.push_back({LightAdjPage::DropGainFront + LightAdjPage::DropStride * i, 1});
        fields.push_back({LightAdjPage::DropOffsetFront + LightAdjPage::DropStride * i, 1});
        fields.push_back({LightAdjPage::DropYGFront + 2 * i, 1});
    }
    for (size_t off : {LightAdjPage::RedDropFrontLED, LightAdjPage::GreenDropFrontLED,
                       LightAdjPage::BlueDropFrontLED, LightAdjPage::RedDropBackLED,
                       LightAdjPage::GreenDropBackLED, LightAdjPage::BlueDropBackLED})
        fields.push_back({off, 2});
    for (size_t off : {LightAdjPage::GrayGainFront, LightAdjPage::GrayGainBack,
                       LightAdjPage::GrayOffsetFront, LightAdjPage::GrayOffsetBack,
                       LightAdjPage::RedEmphGainFront, LightAdjPage::RedEmphOffsetFront,
                       LightAdjPage::EmbossGainFront, LightAdjPage::EmbossOffsetFront,
                       LightAdjPage::GrayYGFront, LightAdjPage::GrayYGBack,
                       LightAdjPage::RedEmphYGFront, LightAdjPage::EmbossYGFront})
        fields.push_back({off, 1});
    // Each byte records the field that claimed it; ASSERT_LT stops the test before an offset past
    // the page can index this vector.
    std::vector<int> owner(LightAdjPage::Size, -1);
    for (size_t f = 0; f < fields.size(); ++f)
        for (size_t i = 0; i < fields[f].width; ++i) {
            const size_t at = fields[f].off + i;
            ASSERT_LT(at, LightAdjPage::Size);
            EXPECT_EQ(-1, owner[at]) << "byte " << at << " shared";
            owner[at] = (int)f;
        }
    // Seven fields per index times three gives 21, plus six LED words and twelve single bytes
    // makes 39, so a field added above must raise this count.
    EXPECT_EQ(39u, fields.size());
}
