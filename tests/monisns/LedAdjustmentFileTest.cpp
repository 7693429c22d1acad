// ledAdjustment.txt: the 18 pairs in their order, the reader's partial and
// broken files, and the CR LF line ends on disk.
#include "LedAdjustmentFile.h"
#include "FileHelpers.h"
#include "PrivateTempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

tagSETTING NumberedSetting()
{
    tagSETTING s;
    memset(&s, 0, sizeof s);
    s.setGain.FrontAndFBRed = 1;
    s.setOffset.FrontAndFBRed = 2;
    s.setGain.BackAndFBBlueGrayEven = 3;
    s.setOffset.BackAndFBBlueGrayEven = 4;
    s.setGain.FBGreenGrayOdd = 255;
    s.setOffset.FBGreenGrayOdd = 6;
    s.setLEDFront = {7, 8, 9, 13, 14, 15, 99};
    s.setLEDBack = {10, 11, 8191, 16, 17, 8190, 98};
    // Members the file does not hold.
    s.setGain.FrontPara1 = 201;
    s.setOffset.FrontPara1 = 202;
    return s;
}

const char kNumberedText[] =
    "Gain Front and Red\n1\nOffset Front and Red\n2\nGain Back and Blue\n3\nOffset Back and Blue\n4\n"
    "Gain Green\n255\nOffset Green\n6\nLED Front Red\n7\nLED Front Green\n8\nLED Front Blue\n9\n"
    "LED Back Red\n10\nLED Back Green\n11\nLED Back Blue\n8191\n"
    "LED Front Opposite Red\n13\nLED Front Opposite Green\n14\nLED Front Opposite Blue\n15\n"
    "LED Back Opposite Red\n16\nLED Back Opposite Green\n17\nLED Back Opposite Blue\n8190\n";

bool SameBlock(const tagSETTING& a, const tagSETTING& b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST(LedAdjustmentFile, TheTextHoldsTheEighteenPairsInOrder)
{
    EXPECT_EQ(kNumberedText, FormatLedAdjustmentText(NumberedSetting()));
    EXPECT_STREQ("Gain Front and Red", LedAdjustmentKey(0));
    EXPECT_STREQ("LED Back Opposite Blue", LedAdjustmentKey(17));
    EXPECT_EQ(nullptr, LedAdjustmentKey(18));
}

TEST(LedAdjustmentFile, AWrittenTextReadsBackIntoTheSameMembers)
{
    const tagSETTING source = NumberedSetting();
    tagSETTING target;
    memset(&target, 0, sizeof target);
    target.setGain.FrontPara1 = 201;
    target.setOffset.FrontPara1 = 202;
    target.setLEDFront.YGWord = 99;
    target.setLEDBack.YGWord = 98;
    EXPECT_EQ(18, ApplyLedAdjustmentText(target, FormatLedAdjustmentText(source)));
    EXPECT_TRUE(SameBlock(source, target));
}

TEST(LedAdjustmentFile, OnlyTheKeysOfTheTextChange)
{
    const struct {
        const char* text;
        int stored;
        std::function<void(tagSETTING&)> expect;
    } cases[] = {
        // The limits of each member.
        {"Gain Green\n255\n", 1, [](tagSETTING& s) { s.setGain.FBGreenGrayOdd = 255; }},
        {"Offset Back and Blue\n0\n", 1, [](tagSETTING& s) { s.setOffset.BackAndFBBlueGrayEven = 0; }},
        {"LED Back Blue\n8191\n", 1, [](tagSETTING& s) { s.setLEDBack.Blue = 8191; }},
        {"LED Front Opposite Red\n0\n", 1, [](tagSETTING& s) { s.setLEDFront.OppositeRed = 0; }},
        // The last line needs no line end.
        {"LED Front Red\n5\nOffset Green\n0", 2,
         [](tagSETTING& s) {
             s.setLEDFront.Red = 5;
             s.setOffset.FBGreenGrayOdd = 0;
         }},
        // Unknown keys are skipped with their value line, which is no key.
        {"Gain\nLED Front Red\nLED Front Green\n12\n", 1, [](tagSETTING& s) { s.setLEDFront.Green = 12; }},
        // CR LF as a text file from elsewhere has it; any order; repeats.
        {"LED Back Red\r\n21\r\nGain Front and Red\r\n22\r\nLED Back Red\r\n23\r\n", 3,
         [](tagSETTING& s) {
             s.setLEDBack.Red = 23;
             s.setGain.FrontAndFBRed = 22;
         }},
        // Blanks around the number; leading zeros.
        {"Offset Front and Red\n  17\t\nLED Front Blue\n0008191\n", 2,
         [](tagSETTING& s) {
             s.setOffset.FrontAndFBRed = 17;
             s.setLEDFront.Blue = 8191;
         }},
        // An unknown key's value line is not looked at.
        {"Gain Purple\n-300abc\nGain Green\n7\n", 1, [](tagSETTING& s) { s.setGain.FBGreenGrayOdd = 7; }},
        {"", 0, [](tagSETTING&) {}},
        {"gain green\n1\n", 0, [](tagSETTING&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        tagSETTING actual = NumberedSetting();
        tagSETTING expected = NumberedSetting();
        c.expect(expected);
        EXPECT_EQ(c.stored, ApplyLedAdjustmentText(actual, c.text));
        EXPECT_TRUE(SameBlock(expected, actual));
    }
}

// A value the member cannot hold, or a value line that is no number, keeps
// the whole text out: nothing changes, and the line is named.
TEST(LedAdjustmentFile, ABadValueLineRefusesTheWholeText)
{
    const struct {
        const char* text;
        int line;
        const char* why;
    } cases[] = {
        {"Gain Green\n300\n", 2, "outside 0 to 255"},
        {"Gain Green\n256\n", 2, "outside 0 to 255"},
        {"Offset Front and Red\n1000\n", 2, "outside 0 to 255"},
        {"LED Front Red\n70000\n", 2, "outside 0 to 8191"},
        {"LED Front Red\n9000\n", 2, "outside 0 to 8191"},
        {"LED Back Opposite Blue\n8192\n", 2, "outside 0 to 8191"},
        {"LED Back Opposite Blue\n65535\n", 2, "outside 0 to 8191"},
        {"LED Front Red\n99999999999999999999\n", 2, "outside 0 to 8191"},
        {"LED Front Red\n-5\n", 2, "no decimal number"},
        {"Gain Green\n-0\n", 2, "no decimal number"},
        {"Gain Green\n+5\n", 2, "no decimal number"},
        {"Gain Green\n12abc\n", 2, "no decimal number"},
        {"Gain Green\n0x10\n", 2, "no decimal number"},
        {"Gain Green\n1 2\n", 2, "no decimal number"},
        {"LED Front Red\n\n", 2, "no decimal number"},
        {"LED Front Red\n  \n", 2, "no decimal number"},
        {"Gain Green\n", 2, "missing"},
        {"LED Front Red\n5\nOffset Green", 4, "missing"},
        // Good lines before the bad one are not applied either.
        {"LED Back Red\r\n21\r\nGain Front and Red\r\n22\r\nLED Back Red\r\n8192\r\n", 6, "outside"},
        {"Gain\nLED Front Red\nLED Front Green\nabc\n", 4, "LED Front Green"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        tagSETTING actual = NumberedSetting();
        LedAdjustmentFault fault;
        EXPECT_EQ(-1, ApplyLedAdjustmentText(actual, c.text, &fault));
        EXPECT_EQ(c.line, fault.nLine);
        EXPECT_NE(nullptr, strstr(fault.strReason, c.why)) << (const char*)fault.strReason;
        EXPECT_TRUE(SameBlock(NumberedSetting(), actual));
    }
    // A sound text clears an earlier fault.
    tagSETTING s = NumberedSetting();
    LedAdjustmentFault fault;
    fault.nLine = 9;
    EXPECT_EQ(1, ApplyLedAdjustmentText(s, "Gain Green\n3\n", &fault));
    EXPECT_EQ(0, fault.nLine);
}

TEST(LedAdjustmentFile, TheFileHasCrLfLineEndsAndReadsBack)
{
    PrivateTempFolder temp("ledfile");
    const CString path = LedAdjustmentPath();
    EXPECT_EQ(temp.Path() + "\\ledAdjustment.txt", std::string((const char*)path));
    ASSERT_TRUE(SaveLedAdjustmentFile(path, NumberedSetting()));
    std::string expected;
    for (const char* p = kNumberedText; *p; ++p) {
        if (*p == '\n')
            expected += '\r';
        expected += *p;
    }
    EXPECT_EQ(expected, ReadWholeFile((const char*)path));

    tagSETTING s;
    memset(&s, 0, sizeof s);
    ASSERT_TRUE(ReadLedAdjustmentFile(path, s));
    EXPECT_EQ(255, s.setGain.FBGreenGrayOdd);
    EXPECT_EQ(8190, s.setLEDBack.OppositeBlue);
    DeleteFileA(path);

    // A refused file: nothing changed, its line named.
    {
        ASSERT_TRUE(WriteWholeFile((const char*)path, "Gain Green\r\n7\r\nLED Front Red\r\n8192\r\n"));
        tagSETTING refused = NumberedSetting();
        LedAdjustmentFault fault;
        EXPECT_FALSE(ReadLedAdjustmentFile(path, refused, &fault));
        EXPECT_EQ(4, fault.nLine);
        EXPECT_TRUE(SameBlock(NumberedSetting(), refused));
        DeleteFileA(path);
    }

    // No file: nothing read, nothing changed.
    tagSETTING untouched = NumberedSetting();
    EXPECT_FALSE(ReadLedAdjustmentFile(path, untouched));
    EXPECT_TRUE(SameBlock(NumberedSetting(), untouched));
    // A folder in the way: nothing written.
    ASSERT_TRUE(CreateDirectoryA(path, nullptr));
    EXPECT_FALSE(SaveLedAdjustmentFile(path, NumberedSetting()));
    RemoveDirectoryA(path);
}
