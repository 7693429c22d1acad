// ledAdjustment.txt: the 18 pairs in their order, the reader's partial and
// broken files, and the CR LF line ends on disk.
#include "LedAdjustmentFile.h"
#include "FileHelpers.h"
#include "PrivateTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The 18 file members get the distinct values their lines hold in kNumberedText, with the LED
// limits 8191 and 8190 and the byte limit 255 among them; the last value of each LED brace, 99 and
// 98, is YGWord, which no key names.
tagSETTING NumberedSetting()
{
    tagSETTING s;
    // Zeroing first also fixes the padding bytes, since SameBlock compares raw bytes.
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

// Each key line is followed by its value line, in the order of LedAdjustmentKey(0) to (17); the 36
// lines hold NumberedSetting's values.
const char kNumberedText[] =
    "Gain Front and Red\n1\nOffset Front and Red\n2\nGain Back and Blue\n3\nOffset Back and Blue\n4\n"
    "Gain Green\n255\nOffset Green\n6\nLED Front Red\n7\nLED Front Green\n8\nLED Front Blue\n9\n"
    "LED Back Red\n10\nLED Back Green\n11\nLED Back Blue\n8191\n"
    "LED Front Opposite Red\n13\nLED Front Opposite Green\n14\nLED Front Opposite Blue\n15\n"
    "LED Back Opposite Red\n16\nLED Back Opposite Green\n17\nLED Back Opposite Blue\n8190\n";

// base with the 18 members the file holds taken from from.
tagSETTING WithTheFileMembersOf(tagSETTING base, const tagSETTING& from)
{
    base.setGain.FrontAndFBRed = from.setGain.FrontAndFBRed;
    base.setOffset.FrontAndFBRed = from.setOffset.FrontAndFBRed;
    base.setGain.BackAndFBBlueGrayEven = from.setGain.BackAndFBBlueGrayEven;
    base.setOffset.BackAndFBBlueGrayEven = from.setOffset.BackAndFBBlueGrayEven;
    base.setGain.FBGreenGrayOdd = from.setGain.FBGreenGrayOdd;
    base.setOffset.FBGreenGrayOdd = from.setOffset.FBGreenGrayOdd;
    // YGWord is in the LED sets but in no key, so the whole-struct copies below must not carry it
    // over from from.
    const WORD frontYG = base.setLEDFront.YGWord, backYG = base.setLEDBack.YGWord;
    base.setLEDFront = from.setLEDFront;
    base.setLEDBack = from.setLEDBack;
    base.setLEDFront.YGWord = frontYG;
    base.setLEDBack.YGWord = backYG;
    return base;
}

// Byte-wise, so both blocks must start from the same fill for their padding to agree.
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
    // One past the last key gives nullptr rather than a name.
    EXPECT_EQ(nullptr, LedAdjustmentKey(18));
}

TEST(LedAdjustmentFile, AWrittenTextReadsBackIntoTheSameMembers)
{
    const tagSETTING source = NumberedSetting();
    tagSETTING target;
    memset(&target, 0, sizeof target);
    target.setGain.FrontPara1 = 201;
    target.setOffset.FrontPara1 = 202;
    // The members no key sets already have the source's values, so the whole block can match only
    // if exactly the 18 keyed members were read back.
    target.setLEDFront.YGWord = 99;
    target.setLEDBack.YGWord = 98;
    // The return is the count of members stored, here every pair.
    EXPECT_EQ(18, ApplyLedAdjustmentText(target, FormatLedAdjustmentText(source)));
    EXPECT_TRUE(SameBlock(source, target));
}

// Every key once, in any order and form: all 18 members change, nothing
// else does.
TEST(LedAdjustmentFile, AWholeTextInAnyFormSetsEveryMember)
{
    // The numbered text's pairs with the value of "Gain Green" and
    // "LED Back Red" given, joined by the line end.
    auto Pairs = [](const char* gainGreen, const char* ledBackRed) {
        // Splits on '\n' two lines at a time; kNumberedText ends with '\n', so each find succeeds
        // and pos lands just past the last line.
        std::vector<std::pair<std::string, std::string>> pairs;
        const std::string text = kNumberedText;
        size_t pos = 0;
        while (pos < text.size()) {
            const size_t keyEnd = text.find('\n', pos);
            const size_t valueEnd = text.find('\n', keyEnd + 1);
            pairs.push_back({text.substr(pos, keyEnd - pos), text.substr(keyEnd + 1, valueEnd - keyEnd - 1)});
            pos = valueEnd + 1;
        }
        for (auto& p : pairs) {
            if (p.first == "Gain Green")
                p.second = gainGreen;
            if (p.first == "LED Back Red")
                p.second = ledBackRed;
        }
        return pairs;
    };
    auto Join = [](const std::vector<std::pair<std::string, std::string>>& pairs, const char* eol) {
        std::string text;
        for (const auto& p : pairs)
            text += p.first + eol + p.second + eol;
        return text;
    };
    auto reversed = Pairs("255", "10");
    std::reverse(reversed.begin(), reversed.end());
    auto withUnknown = Pairs("255", "10");
    // An unknown key as the fourth pair: its value line is skipped unread, so a value that is no
    // number does not refuse the text.
    withUnknown.insert(withUnknown.begin() + 3, {"Gain Purple", "-300abc"});
    // Keys match case as written, so this lower-case key is unknown too and leaves the 255 before
    // it in place.
    withUnknown.push_back({"gain green", "1"});
    std::string noLastLineEnd = Join(Pairs("255", "10"), "\n");
    // Drops only the final '\n', leaving the last value line without an end.
    noLastLineEnd.pop_back();
    const struct {
        const char* name;
        std::string text;
        int gainGreen, ledBackRed;
    } cases[] = {
        {"as written", kNumberedText, 255, 10},
        {"limits", Join(Pairs("0", "8191"), "\n"), 0, 8191},
        {"CR LF as a text file from elsewhere has it", Join(Pairs("7", "21"), "\r\n"), 7, 21},
        {"any order", Join(reversed, "\n"), 255, 10},
        {"unknown keys are skipped with their value line", Join(withUnknown, "\n"), 255, 10},
        {"blanks around the number; leading zeros", Join(Pairs("  17\t", "0008191"), "\n"), 17, 8191},
        {"the last line needs no line end", noLastLineEnd, 255, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tagSETTING actual;
        // A 0xCD fill marks every byte the text must not touch; expected starts from the same
        // fill, so only the 18 keyed members differ from it.
        memset(&actual, 0xCD, sizeof actual);
        tagSETTING expected = WithTheFileMembersOf(actual, NumberedSetting());
        expected.setGain.FBGreenGrayOdd = (BYTE)c.gainGreen;
        expected.setLEDBack.Red = (WORD)c.ledBackRed;
        // Each case gives every key exactly once, so the count is the full LedAdjustmentItemCount.
        EXPECT_EQ(LedAdjustmentItemCount, ApplyLedAdjustmentText(actual, c.text));
        EXPECT_TRUE(SameBlock(expected, actual));
    }
}

// A text that sets some members leaves the others as they were: the block
// holds what the scanner holds.
TEST(LedAdjustmentFile, ATextThatSetsSomeMembersLeavesTheOthers)
{
    std::string withoutLast = kNumberedText;
    // Cuts from the last key to the end, removing its pair and leaving 17.
    withoutLast.erase(withoutLast.find("LED Back Opposite Blue"));
    std::string withoutFirstTwo = kNumberedText;
    // Cuts the first two pairs, the gain and offset of Front and Red, leaving 16.
    withoutFirstTwo.erase(0, withoutFirstTwo.find("Gain Back and Blue"));
    tagSETTING before;
    memset(&before, 0xCD, sizeof before);
    tagSETTING onlyGreen = before;
    onlyGreen.setGain.FBGreenGrayOdd = 200;
    tagSETTING allButLast = WithTheFileMembersOf(before, NumberedSetting());
    tagSETTING allButFirstTwo = allButLast;
    // Members whose pairs were cut keep the 0xCD fill of before.
    allButLast.setLEDBack.OppositeBlue = before.setLEDBack.OppositeBlue;
    allButFirstTwo.setGain.FrontAndFBRed = before.setGain.FrontAndFBRed;
    allButFirstTwo.setOffset.FrontAndFBRed = before.setOffset.FrontAndFBRed;
    const struct {
        std::string text;
        int stored;
        tagSETTING expected;
    } cases[] = {
        {"Gain Green\n200\n", 1, onlyGreen},
        {"Gain Purple\n7\nGain Green\r\n200", 1, onlyGreen},
        {withoutLast, 17, allButLast},
        {withoutFirstTwo, 16, allButFirstTwo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        tagSETTING actual = before;
        LedAdjustmentFault fault;
        EXPECT_EQ(c.stored, ApplyLedAdjustmentText(actual, c.text, &fault));
        // A partial text is no fault: IsRefused stays false.
        EXPECT_FALSE(fault.IsRefused());
        EXPECT_TRUE(SameBlock(c.expected, actual));
    }
}

// A text that sets nothing would send the block unchanged as if it had been
// applied, and a key given twice leaves in doubt which value was meant: both
// are refused and nothing changes.
TEST(LedAdjustmentFile, ATextThatSetsNothingOrAKeyTwiceIsRefused)
{
    const struct {
        std::string text;
        int line;
        const char* why;
    } cases[] = {
        {"", 0, "it sets no value"},
        {"\r\n\r\n", 0, "it sets no value"},
        {"Gain Purple\n7\n", 0, "it sets no value"},
        {"gain green\n1\n", 0, "it sets no value"},
        {std::string(kNumberedText) + "Offset Green\n6\n", 37, "\"Offset Green\" is given a second time"},
        {"LED Back Red\r\n21\r\nGain Front and Red\r\n22\r\nLED Back Red\r\n23\r\n", 5,
         "\"LED Back Red\" is given a second time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        tagSETTING actual = NumberedSetting();
        // Differs from the text's 255 for this key, so a text applied even in part would show.
        actual.setGain.FBGreenGrayOdd = 9;
        const tagSETTING before = actual;
        LedAdjustmentFault fault;
        EXPECT_EQ(-1, ApplyLedAdjustmentText(actual, c.text, &fault));
        EXPECT_TRUE(fault.IsRefused());
        EXPECT_EQ(c.line, fault.nLine);
        EXPECT_STREQ(c.why, (const char*)fault.strReason);
        EXPECT_TRUE(SameBlock(before, actual));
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
        {"LED Back Red\r\n21\r\nGain Front and Red\r\n22\r\nLED Back Blue\r\n8192\r\n", 6, "outside"},
        {"Gain\nLED Front Red\nLED Front Green\nabc\n", 4, "LED Front Green"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        tagSETTING actual = NumberedSetting();
        LedAdjustmentFault fault;
        EXPECT_EQ(-1, ApplyLedAdjustmentText(actual, c.text, &fault));
        EXPECT_EQ(c.line, fault.nLine);
        // Only part of the reason is checked: a huge digit string counts as out of range, while
        // any sign, even "-0", or any other character makes it no decimal number.
        EXPECT_NE(nullptr, strstr(fault.strReason, c.why)) << (const char*)fault.strReason;
        EXPECT_TRUE(SameBlock(NumberedSetting(), actual));
    }
    // A sound text clears an earlier fault.
    tagSETTING s = NumberedSetting();
    LedAdjustmentFault fault;
    // A fault left from an earlier call, to show that a sound read resets nLine to 0 and clears
    // the refusal.
    fault.nLine = 9;
    fault.strReason = "earlier";
    EXPECT_EQ(LedAdjustmentItemCount, ApplyLedAdjustmentText(s, kNumberedText, &fault));
    EXPECT_EQ(0, fault.nLine);
    EXPECT_FALSE(fault.IsRefused());
}

TEST(LedAdjustmentFile, TheFileHasCrLfLineEndsAndReadsBack)
{
    PrivateTempFolder temp("ledfile");
    const CString path = LedAdjustmentPath();
    // LedAdjustmentPath follows the temporary folder made above, so the file lands there.
    EXPECT_EQ(temp.Path() + "\\ledAdjustment.txt", std::string((const char*)path));
    ASSERT_TRUE(SaveLedAdjustmentFile(path, NumberedSetting()));
    std::string expected;
    // Each '\n' of the text becomes CR LF on disk.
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
    // The file was deleted above, so the read finds none.
    EXPECT_FALSE(ReadLedAdjustmentFile(path, untouched));
    EXPECT_TRUE(SameBlock(NumberedSetting(), untouched));
    // A folder in the way: nothing written.
    ASSERT_TRUE(CreateDirectoryA(path, nullptr));
    EXPECT_FALSE(SaveLedAdjustmentFile(path, NumberedSetting()));
    RemoveDirectoryA(path);
}
