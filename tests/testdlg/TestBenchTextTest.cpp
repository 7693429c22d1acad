// The engineering bench's texts and numbers, directly.
#include "SumBuf.h"
#include "TestBenchText.h"
#include "TulmoToolIIResource.h"
#include "WhiteBlackCapture.h"

#include <gtest/gtest.h>

#include <string>

// DelayEditId maps a delay-record index 0 to 5 onto its edit control's ID, and any index outside
// that range gives 0. The expected IDs do not rise with the index, so the mapping cannot be
// computed from the index and the table must be kept in record order.
TEST(TestBenchText, DelayEditsFollowTheRecord)
{
    const int expected[] = {1167, 1169, 1171, 1173, 1170, 1172};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], DelayEditId(i)) << i;
    EXPECT_EQ(0, DelayEditId(6));
    EXPECT_EQ(0, DelayEditId(-1));
}

// DelayByteFromText keeps only the low eight bits of atoi's result. "300" gives 300 - 256 = 44,
// and "-1" gives 0xFFFFFFFF, whose low byte is 255. atoi skips leading spaces and stops at the
// first non-digit, so " 7x" gives 7 and "0x20" gives 0. Text with no digits, and null, both give
// 0.
TEST(TestBenchText, DelayBytesAreAtoisLowEightBits)
{
    const struct {
        const char* text;
        BYTE byte;
    } cases[] = {{"12", 12}, {"255", 255}, {"256", 0}, {"300", 44}, {"-1", 255}, {"abc", 0},
                 {"", 0},    {" 7x", 7},   {"0x20", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.byte, DelayByteFromText(c.text)) << c.text;
    EXPECT_EQ(0, DelayByteFromText(nullptr));
}

// Digits parse as unsigned decimal, and a leading minus or non-numeric text gives 0. Values above
// the field's maximum clamp to it: "10001" against the count limit gives 10000. A 20-digit number
// that overflows still clamps to 0x200000 rather than wrapping.
TEST(TestBenchText, ReadBufferFieldsAreUnsignedDecimalsHeldToTheirRange)
{
    const struct {
        const char* text;
        DWORD max;
        DWORD value;
    } cases[] = {{"512", ReadBufferMaxBytes, 512},
                 {"  64", ReadBufferMaxBytes, 64},
                 {"abc", ReadBufferMaxBytes, 0},
                 {"-5", ReadBufferMaxBytes, 0},
                 {"", ReadBufferMaxCount, 0},
                 {"12k", ReadBufferMaxCount, 12},
                 {"10001", ReadBufferMaxCount, 10000},
                 {"99999999999999999999", ReadBufferMaxBytes, 0x200000},
                 {"2097152", ReadBufferMaxBytes, 0x200000}};
    for (const auto& c : cases)
        EXPECT_EQ(c.value, ReadBufferFieldValue(c.text, c.max)) << c.text;
}

TEST(TestBenchText, ReadBufferTimeInMillisecondsOrCannotDisplay)
{
    // The first argument is a tick count and the second is ticks per second. 12345678 ticks at 10
    // MHz is 1.2345678 s, which truncates to 1234 ms.
    EXPECT_EQ("0 [msec]", std::string(FormatReadBufferTime(0, 10000000)));
    EXPECT_EQ("1234 [msec]", std::string(FormatReadBufferTime(12345678, 10000000)));
    // 64-bit product: 3e12 counts at 1 GHz is 3000 s.
    EXPECT_EQ("3000000 [msec]", std::string(FormatReadBufferTime(3000000000000LL, 1000000000)));
    // 3e9 ticks at 1 kHz is 3e9 ms, too large for the function, so it shows "Cannot display"
    // instead.
    EXPECT_EQ("Cannot display", std::string(FormatReadBufferTime(3000000000LL, 1000)));
    // A zero frequency gives an empty string, not a division.
    EXPECT_EQ("", std::string(FormatReadBufferTime(5, 0)));
    EXPECT_EQ("ReadBuffer 512[Bytes] x 0", std::string(FormatReadBufferCaption(512, 0)));
}

// The 28 text bytes start at offset 8, matching the standard INQUIRY layout. Byte 0 is set to a
// nonzero value to show that the header is never part of the text.
TEST(TestBenchText, InquiryTextIsBytesEightToThirtyFive)
{
    BYTE data[36] = {};
    const char id[] = "TARVO   TX-K480II       1.00";
    memcpy(data + 8, id, 28);
    data[0] = 6;
    EXPECT_EQ(id, std::string(InquiryProductText(data, 36)));
    // A 20-byte buffer holds only bytes 8 to 19, so the text stops after 12 characters.
    EXPECT_EQ("TARVO   TX-K", std::string(InquiryProductText(data, 20)));
    // A NUL at byte 13 ends the text five characters after offset 8.
    data[13] = 0;
    EXPECT_EQ("TARVO", std::string(InquiryProductText(data, 36)));
}

TEST(TestBenchText, ChecksumsAreEightLowerCaseDigits)
{
    EXPECT_EQ("00000000", std::string(FormatChecksum(0)));
    EXPECT_EQ("06f8fab1", std::string(FormatChecksum(0x06F8FAB1)));
    EXPECT_EQ("ffffffff", std::string(FormatChecksum(0xFFFFFFFF)));
}

TEST(TestBenchText, FeedSpeedModesByText)
{
    const struct {
        const char* text;
        int x, y, type;
    } cases[] = {{"300 dpi, color", 300, 300, 3}, {"300 dpi, gray", 300, 300, 1}, {"200 dpi, color", 300, 200, 3},
                 {"200 dpi, gray", 300, 200, 1},  {"600 dpi, color", 600, 600, 3}, {"600 dpi, gray", 600, 600, 1},
                 {"typed", 600, 600, 1},          {"", 600, 600, 1}};
    for (const auto& c : cases) {
        // A 200 dpi mode keeps X at 300 and lowers only Y. Type 3 is colour and type 1 is gray.
        // Any unlisted text, including empty text, falls back to 600 dpi gray.
        const FeedSpeedMode m = FeedSpeedModeFromText(c.text);
        EXPECT_EQ(c.x, m.nXResolution) << c.text;
        EXPECT_EQ(c.y, m.nYResolution) << c.text;
        EXPECT_EQ(c.type, m.nImageType) << c.text;
    }
    EXPECT_STREQ("300 dpi, color", kFeedSpeedModes[0]);
    EXPECT_STREQ("600 dpi, gray", kFeedSpeedModes[5]);
}

TEST(TestBenchText, SpeedResults)
{
    // The time argument is in microseconds (1500 gives 1.5 ms). Zero pages give 0 ppm even when
    // the time is also zero.
    EXPECT_EQ("Page Count : 0\r\nTime : 0.000000[msec]\r\n\r\n0.000000[ppm]", std::string(FormatKarayomiResult(0, 0)));
    EXPECT_EQ("Page Count : 0\r\nTime : 1.500000[msec]\r\n\r\n0.000000[ppm]",
              std::string(FormatKarayomiResult(0, 1500)));
    // 3 pages in 6 s: 30 ppm.
    EXPECT_EQ("Page Count : 3\r\nTime : 6000.000000[msec]\r\n\r\n30.000000[ppm]",
              std::string(FormatKarayomiResult(3, 6000000)));
    // Four pages in 5,000,000 µs is 4 / 5 s × 60 = 48 ppm.
    EXPECT_EQ("page : 4, ppm : 48.00", std::string(FormatMeasureSpeedResult(4, 5000000)));
    // "1枚はメー" in code page 932.
    EXPECT_STREQ("1\x96\x87\x82\xcd\x83\x81\x81\x5b", kSinglePageText);
}

TEST(TestBenchText, WhiteLineIsRebuiltSideBySide)
{
    // Planes of 4: first side 2, second side 2.
    CSumBuf line(12);
    for (int i = 0; i < 12; ++i)
        line[i] = (UINT)i;
    line.m_nLines = 1;
    // The 12 values form three planes of four. The first two values of each plane go first (0,1
    // 4,5 8,9), then the last two of each (2,3 6,7 10,11). The size and the line count stay the
    // same.
    ReorderLineBySide(line);
    const UINT expected[] = {0, 1, 4, 5, 8, 9, 2, 3, 6, 7, 10, 11};
    ASSERT_EQ(12, line.GetSize());
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(expected[i], line[i]) << i;
    EXPECT_EQ(1, line.m_nLines);
}
