/*
 * Checks CSetting, which wraps one tagSETTING block. The tests cover how the block is built and
 * copied, how the maximum window and the line sizes follow the resolution, how ApplyItem writes
 * each code into its member, and how SelectScanMode loads presets from the stored and per-mode
 * sets. The helpers fill blocks with device values or with byte patterns that can be told apart,
 * and ChangedBytes compares two blocks byte by byte, so each case can prove it touched only its
 * own member.
 */
#include "Setting.h"
#include "CmdError.h"
#include "Message.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A scanner that has read its device information: 600 dpi base, the
// maximum window 5104 pixels by 8400 lines.
CSetting DeviceSetting()
{
    // Base and current resolution are equal, so the maximum window equals the raw device maximum.
    CSetting s;
    tagSETTING& t = s.m_Setting;
    t.wSize = sizeof(tagSETTING);
    t.wBaseXResolution = 600;
    t.wBaseYResolution = 600;
    t.dwMaxWidth = 5104;
    t.dwMaxLength = 8400;
    t.wXResolution = 600;
    t.wYResolution = 600;
    return s;
}

// The seven LED words in declaration order, so a whole set can be compared in one expectation.
std::vector<WORD> Words(const tagLEDSET& led)
{
    return {led.Red, led.Green, led.Blue, led.OppositeRed, led.OppositeGreen, led.OppositeBlue, led.YGWord};
}

std::vector<BYTE> Bytes(const tagAFESET& set)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(&set);
    return std::vector<BYTE>(p, p + sizeof set);
}

// Fills the bytes with first, first+1, and so on, so each copied set shows its source by its first
// byte.
tagAFESET AfeSet(BYTE first)
{
    tagAFESET set;
    BYTE* p = reinterpret_cast<BYTE*>(&set);
    for (size_t i = 0; i < sizeof set; ++i)
        p[i] = (BYTE)(first + i);
    return set;
}

// A step of 0 gives seven equal words.
tagLEDSET LedSet(WORD first, WORD step)
{
    return {first, (WORD)(first + step), (WORD)(first + 2 * step), (WORD)(first + 3 * step),
            (WORD)(first + 4 * step), (WORD)(first + 5 * step), (WORD)(first + 6 * step)};
}

// Differences between two blocks, as byte offsets.
std::vector<size_t> ChangedBytes(const tagSETTING& a, const tagSETTING& b)
{
    // Offsets come back in increasing order, so they compare directly with an expected offset
    // list.
    std::vector<size_t> out;
    const BYTE* pa = reinterpret_cast<const BYTE*>(&a);
    const BYTE* pb = reinterpret_cast<const BYTE*>(&b);
    for (size_t i = 0; i < sizeof(tagSETTING); ++i)
        if (pa[i] != pb[i])
            out.push_back(i);
    return out;
}

} // namespace

TEST(SettingBlock, ConstructionAndCopies)
{
    // Default construction zeroes the whole block. The copy and pointer constructors copy every
    // byte up to the last member, and a null pointer gives the zeroed block.
    CSetting zero;
    const tagSETTING blank{};
    EXPECT_TRUE(ChangedBytes(zero.m_Setting, blank).empty());

    CSetting s = DeviceSetting();
    s.m_Setting.szImprinter[63] = 'x';
    s.m_Setting.bScanMode08 = 1;  // the last member
    CSetting copy(s);
    EXPECT_EQ(0, memcmp(&s.m_Setting, &copy.m_Setting, sizeof(tagSETTING)));
    CSetting fromPtr(&s.m_Setting);
    EXPECT_EQ(0, memcmp(&s.m_Setting, &fromPtr.m_Setting, sizeof(tagSETTING)));
    CSetting fromNull(static_cast<const tagSETTING*>(nullptr));
    EXPECT_TRUE(ChangedBytes(fromNull.m_Setting, blank).empty());
}

TEST(SettingGeometry, MaximumWindowAtTheCurrentResolution)
{
    CSetting s = DeviceSetting();
    // The maximum is the raw maximum times the resolution divided by the base: 5104*300/600 =
    // 2552, 8400*200/600 = 2800, and 5104*301/600 = 2560.5, which truncates to 2560.
    EXPECT_EQ(5104, s.GetMaxWidth());
    EXPECT_EQ(8400, s.GetMaxLength());
    s.ApplyItem(SETITEM_XRES, 300);
    s.ApplyItem(SETITEM_YRES, 200);
    EXPECT_EQ(2552, s.GetMaxWidth());
    EXPECT_EQ(2800, s.GetMaxLength());
    s.ApplyItem(SETITEM_XRES, 301);  // integer division
    EXPECT_EQ(2560, s.GetMaxWidth());

    // With base resolutions of 0, the maxima and the pixel count come out as 0.
    CSetting boot;  // nothing read from the device: no division by zero
    boot.m_Setting.wXResolution = 300;
    boot.m_Setting.dwMaxWidth = 5104;
    EXPECT_EQ(0, boot.GetMaxWidth());
    EXPECT_EQ(0, boot.GetMaxLength());
    boot.SetDpi(300);
    EXPECT_EQ(0, boot.GetPixelsPerLine());
}

TEST(SettingGeometry, BytesPerLine)
{
    // Bits per plane are rounded up to whole 16-bit words, then multiplied by the image type and
    // doubled for duplex. 5104*12 bits is 7656 bytes. 1 pixel at 8 bits takes 2 bytes, times 3
    // gives 6. 3 pixels at 12 bits is 36 bits, which rounds up to 48 bits, or 6 bytes.
    struct Case { int pixels, bits, type; BOOL duplex; int want; } cases[] = {
        {5104, 12, 1, FALSE, 7656},
        {5104, 12, 1, TRUE, 15312},
        {5104, 8, 3, FALSE, 15312},
        {1, 8, 3, FALSE, 6},    // whole 16-bit words per plane
        {3, 12, 1, FALSE, 6},   // 36 bits round up to 48
        {0, 8, 1, FALSE, 0},
    };
    for (const Case& c : cases) {
        CSetting s;
        s.m_Setting.wBitsPerSample = (WORD)c.bits;
        s.m_Setting.wImageType = (WORD)c.type;
        s.m_Setting.bDuplex = c.duplex;
        EXPECT_EQ(c.want, s.GetBytesPerLine(c.pixels)) << c.pixels << "px " << c.bits << "bit";
        // The member and the free function must agree on every case.
        EXPECT_EQ(c.want, BytesPerLine(c.pixels, c.bits, c.type, c.duplex));
    }
}

TEST(SettingGeometry, SetResolutionSizesTheWindow)
{
    CSetting s = DeviceSetting();
    s.m_Setting.wBitsPerSample = 8;
    s.m_Setting.wImageType = 3;
    // Sets both resolutions and derives the window from the maximum: 2552 pixels at 8 bits times 3
    // gives 7656 bytes, and there are 2800 lines. SetDpi(150) sets both axes: 1276 pixels and
    // 8400*150/600 = 2100 lines.
    s.SetResolution(300, 200);
    EXPECT_EQ(300, s.m_Setting.wXResolution);
    EXPECT_EQ(200, s.m_Setting.wYResolution);
    EXPECT_EQ(2552, s.GetPixelsPerLine());
    EXPECT_EQ(7656, s.m_Setting.nBytesPerLine);
    EXPECT_EQ(2800, s.m_Setting.nLines);
    s.SetDpi(150);
    EXPECT_EQ(1276, s.GetPixelsPerLine());
    EXPECT_EQ(2100, s.m_Setting.nLines);
}

TEST(SettingItems, WindowItems)
{
    // LEFT -1 centres as (5104 - pixels)/2: 2052 for 1000 pixels, 4103/2 = 2051 for 1001, and -448
    // for 6000 with no clamping. Other negative lefts are stored as given. Any negative PIXELS
    // means the maximum.
    struct Case { const char* what; int pixels; int code; int value; int want; } cases[] = {
        {"left -1 centres", 1000, SETITEM_LEFT, -1, 2052},
        {"left -2 is kept", 1000, SETITEM_LEFT, -2, -2},
        {"left odd rounds toward zero", 1001, SETITEM_LEFT, -1, 2051},
        {"left wider than max", 6000, SETITEM_LEFT, -1, -448},
        {"pixels -1 is the maximum", 0, SETITEM_PIXELS, -1, 5104},
        {"pixels -7 is the maximum", 0, SETITEM_PIXELS, -7, 5104},
        {"pixels 0 is 0", 10, SETITEM_PIXELS, 0, 0},
    };
    for (const Case& c : cases) {
        CSetting s = DeviceSetting();
        s.m_Setting.nPixelsPerLine = c.pixels;
        s.ApplyItem(CMessageLong(c.code, c.value));
        const int got = c.code == SETITEM_LEFT ? s.m_Setting.nLeft : s.m_Setting.nPixelsPerLine;
        EXPECT_EQ(c.want, got) << c.what;
    }

    CSetting s = DeviceSetting();
    // LINES -1 takes the maximum of 8400. TOP -1 centres as (8400-400)/2 = 4000.
    s.ApplyItem(SETITEM_LINES, -1);
    EXPECT_EQ(8400, s.m_Setting.nLines);
    s.ApplyItem(SETITEM_LINES, 400);
    s.ApplyItem(SETITEM_TOP, -1);
    EXPECT_EQ(4000, s.m_Setting.nTop);
    s.ApplyItem(SETITEM_TOP, 17);
    EXPECT_EQ(17, s.m_Setting.nTop);
}

TEST(SettingItems, PlainMembersTakeTheLowBits)
{
    // Word members keep the low 16 bits: 0x10000+300 becomes 300 and 0x12345 becomes 0x2345.
    // nBytesPerLine keeps all of 123456.
    CSetting s;
    s.ApplyItem(SETITEM_DUPLEX, 1);
    s.ApplyItem(SETITEM_XRES, 0x10000 + 300);
    s.ApplyItem(SETITEM_YRES, 200);
    s.ApplyItem(SETITEM_BITS, 12);
    s.ApplyItem(SETITEM_IMAGETYPE, 3);
    s.ApplyItem(SETITEM_BYTESPERLINE, 123456);
    s.ApplyItem(SETITEM_SCANCODE, 509);
    s.ApplyItem(SETITEM_ITEM12, 0x12345);
    EXPECT_EQ(1, s.m_Setting.bDuplex);
    EXPECT_EQ(300, s.m_Setting.wXResolution);
    EXPECT_EQ(200, s.m_Setting.wYResolution);
    EXPECT_EQ(12, s.m_Setting.wBitsPerSample);
    EXPECT_EQ(3, s.m_Setting.wImageType);
    EXPECT_EQ(123456, s.m_Setting.nBytesPerLine);
    EXPECT_EQ(509, s.m_Setting.nScanCode);
    EXPECT_EQ(0x2345, s.m_Setting.wItem12);
}

TEST(SettingItems, WholeOffsetAndGainSetsSpareTheStoredCopies)
{
    CSetting s;
    tagSETTING& t = s.m_Setting;
    t.setOffsetStored = AfeSet(1);
    t.setGainStored = AfeSet(40);
    // Every byte of the current set and of each per-mode set takes the low byte, 0xFF. The stored
    // copy is kept, and the gain sets are left alone.
    s.ApplyItem(SETITEM_OFFSET_ALL, 0x1FF);
    EXPECT_EQ(std::vector<BYTE>(9, 0xFF), Bytes(t.setOffset));
    for (const tagAFESET& set : t.setOffsetMode)
        EXPECT_EQ(std::vector<BYTE>(9, 0xFF), Bytes(set));
    EXPECT_EQ(Bytes(AfeSet(1)), Bytes(t.setOffsetStored));
    EXPECT_EQ(std::vector<BYTE>(9, 0), Bytes(t.setGain));

    s.ApplyItem(SETITEM_GAIN_ALL, 0x22);
    EXPECT_EQ(std::vector<BYTE>(9, 0x22), Bytes(t.setGain));
    for (const tagAFESET& set : t.setGainMode)
        EXPECT_EQ(std::vector<BYTE>(9, 0x22), Bytes(set));
    EXPECT_EQ(Bytes(AfeSet(40)), Bytes(t.setGainStored));
}

TEST(SettingItems, SingleRegistersAndLedWords)
{
    // Each item must change exactly its member and nothing else.
    struct Case { int code; size_t offset; size_t width; } cases[] = {
        {14, offsetof(tagSETTING, setOffset.FrontAndFBRed), 1},
        {15, offsetof(tagSETTING, setOffset.FBGreenGrayOdd), 1},
        {16, offsetof(tagSETTING, setOffset.BackAndFBBlueGrayEven), 1},
        {18, offsetof(tagSETTING, setGain.FrontAndFBRed), 1},
        {19, offsetof(tagSETTING, setGain.FBGreenGrayOdd), 1},
        {20, offsetof(tagSETTING, setGain.BackAndFBBlueGrayEven), 1},
        {23, offsetof(tagSETTING, setLEDFront.Red), 2},
        {24, offsetof(tagSETTING, setLEDBack.Red), 2},
        {25, offsetof(tagSETTING, setLEDFront.Green), 2},
        {26, offsetof(tagSETTING, setLEDBack.Green), 2},
        {27, offsetof(tagSETTING, setLEDFront.Blue), 2},
        {28, offsetof(tagSETTING, setLEDBack.Blue), 2},
        {29, offsetof(tagSETTING, setLEDFront.OppositeRed), 2},
        {30, offsetof(tagSETTING, setLEDBack.OppositeRed), 2},
        {31, offsetof(tagSETTING, setLEDFront.OppositeGreen), 2},
        {32, offsetof(tagSETTING, setLEDBack.OppositeGreen), 2},
        {33, offsetof(tagSETTING, setLEDFront.OppositeBlue), 2},
        {34, offsetof(tagSETTING, setLEDBack.OppositeBlue), 2},
        {35, offsetof(tagSETTING, setLEDFront.YGWord), 1},  // low byte only (little-endian)
        {36, offsetof(tagSETTING, setLEDBack.YGWord), 1},
        {40, offsetof(tagSETTING, byColorOption) + 0, 1},
        {41, offsetof(tagSETTING, byColorOption) + 1, 1},
        {43, offsetof(tagSETTING, byColorOption) + 2, 1},
        {44, offsetof(tagSETTING, byColorOption) + 3, 1},
        {46, offsetof(tagSETTING, byColorOption) + 4, 1},
        {47, offsetof(tagSETTING, byColorOption) + 5, 1},
    };
    // The 0x11 fill makes every written byte show. Two-byte members take 0x1FAB little-endian.
    // One-byte members, and the YG word items, take only 0xAB.
    for (const Case& c : cases) {
        CSetting s;
        memset(&s.m_Setting, 0x11, sizeof(tagSETTING));
        const tagSETTING before = s.m_Setting;
        s.ApplyItem(c.code, 0x1FAB);
        std::vector<size_t> want;
        for (size_t i = 0; i < c.width; ++i)
            want.push_back(c.offset + i);
        EXPECT_EQ(want, ChangedBytes(before, s.m_Setting)) << "item " << c.code;
        const BYTE* p = reinterpret_cast<const BYTE*>(&s.m_Setting) + c.offset;
        if (c.width == 2)
            EXPECT_EQ(0x1FAB, p[0] | p[1] << 8) << "item " << c.code;
        else
            EXPECT_EQ(0xAB, p[0]) << "item " << c.code;
    }
}

TEST(SettingItems, GroupedLedAndColourItems)
{
    CSetting s;
    tagSETTING& t = s.m_Setting;
    t.setLEDFront = LedSet(100, 1);
    t.setLEDBack = LedSet(200, 1);
    // RGB writes the full word into Red, Green and Blue. GB writes only the low byte 0x34 into
    // Green and Blue. YG replaces only YGWord's low byte: 0x5566 with 0x1277 gives 0x5577.
    s.ApplyItem(SETITEM_LED_FRONT_RGB, 5000);
    EXPECT_EQ((std::vector<WORD>{5000, 5000, 5000, 103, 104, 105, 106}), Words(t.setLEDFront));
    s.ApplyItem(SETITEM_LED_BACK_RGB, 6000);
    EXPECT_EQ((std::vector<WORD>{6000, 6000, 6000, 203, 204, 205, 206}), Words(t.setLEDBack));
    s.ApplyItem(SETITEM_LED_FRONT_GB, 0x1234);
    EXPECT_EQ((std::vector<WORD>{5000, 0x34, 0x34, 103, 104, 105, 106}), Words(t.setLEDFront));
    s.ApplyItem(SETITEM_LED_BACK_GB, 0x1234);
    EXPECT_EQ((std::vector<WORD>{6000, 0x34, 0x34, 203, 204, 205, 206}), Words(t.setLEDBack));
    t.setLEDFront.YGWord = 0x5566;
    s.ApplyItem(SETITEM_LED_FRONT_YG, 0x1277);
    EXPECT_EQ(0x5577, t.setLEDFront.YGWord);

    // DROP_BOTH sets options 0 and 1, EMPH_BOTH sets 2 and 3 with the low byte of 0x101, and
    // EMBOSS_BOTH sets 4 and 5. EMBOSS_BACK then clears only option 5.
    s.ApplyItem(SETITEM_DROP_BOTH, 3);
    s.ApplyItem(SETITEM_EMPH_BOTH, 0x101);
    s.ApplyItem(SETITEM_EMBOSS_BOTH, 1);
    s.ApplyItem(SETITEM_EMBOSS_BACK, 0);
    EXPECT_EQ((std::vector<BYTE>{3, 3, 1, 1, 1, 0}),
              std::vector<BYTE>(t.byColorOption, t.byColorOption + 6));
}

TEST(SettingItems, Item53AndCodesThatDoNothing)
{
    CSetting s;
    // A zeroed block reads 1. After 2, a 4 is ignored but a 1 is taken. The two bItem53 bytes stay
    // 0 throughout.
    EXPECT_EQ(1, s.GetItem53());
    s.ApplyItem(SETITEM_ITEM53, 3);
    EXPECT_EQ(3, s.GetItem53());
    s.ApplyItem(SETITEM_ITEM53, 2);
    EXPECT_EQ(2, s.GetItem53());  // the first flag wins
    s.ApplyItem(SETITEM_ITEM53, 4);
    EXPECT_EQ(2, s.GetItem53());
    s.ApplyItem(SETITEM_ITEM53, 1);
    EXPECT_EQ(1, s.GetItem53());
    EXPECT_EQ(0, s.m_Setting.bItem53[0]);
    EXPECT_EQ(0, s.m_Setting.bItem53[1]);

    CSetting t = DeviceSetting();
    const tagSETTING before = t.m_Setting;
    // None of these codes, including the negative one, changes any byte of the block.
    for (int code : {0, 48, 49, 50, 51, 52, 54, 99, -1})
        t.ApplyItem(code, 0x7777);
    EXPECT_TRUE(ChangedBytes(before, t.m_Setting).empty());
}

TEST(SettingPresets, EveryListedCode)
{
    struct Case {
        int code;
        int gainSet;                 // -1: the stored gains
        std::vector<WORD> front;     // expected front LEDs
        std::vector<BYTE> options;
    } cases[] = {
        {0, -1, {10, 20, 30, 40, 50, 60, 70}, {0, 0, 0, 0, 0, 0}},
        {1, -1, {10, 0, 0, 40, 0, 0, 70}, {0, 0, 0, 0, 0, 0}},
        {2, -1, {0, 20, 0, 0, 50, 0, 70}, {0, 0, 0, 0, 0, 0}},
        {4, -1, {0, 0, 30, 0, 0, 60, 70}, {0, 0, 0, 0, 0, 0}},
        {6, -1, {10, 20, 30, 40, 50, 60, 70}, {0, 0, 1, 1, 0, 0}},
        {7, -1, {10, 20, 30, 40, 50, 60, 70}, {0, 0, 0, 0, 0, 0}},
        {23, -1, {10, 20, 30, 40, 50, 60, 70}, {0, 0, 0, 0, 1, 1}},
        {0x4001, MODESET_REDDROP, {0, 0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}},
        {0x4002, MODESET_GREENDROP, {0, 0, 0, 0, 0, 0, 0}, {2, 2, 0, 0, 0, 0}},
        {0x4004, MODESET_BLUEDROP, {0, 0, 0, 0, 0, 0, 0}, {3, 3, 0, 0, 0, 0}},
        {0x4006, MODESET_REDEMPH, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 1, 0, 0}},
        {0x4007, MODESET_GRAY, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {0x4017, MODESET_EMBOSS, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 1}},
    };
    // Each source gets its own pattern: current gains 200 and up, stored gains 10 and up, mode m
    // gains 50+10m, offset 90, current LEDs 999, stored LEDs 10 to 70, options 9. The result
    // therefore shows where each member came from.
    for (const Case& c : cases) {
        CSetting s;
        tagSETTING& t = s.m_Setting;
        t.setGain = AfeSet(200);
        t.setGainStored = AfeSet(10);
        for (int m = 0; m < MODESET_COUNT; ++m)
            t.setGainMode[m] = AfeSet((BYTE)(50 + 10 * m));
        t.setOffset = AfeSet(90);
        t.setLEDFront = LedSet(999, 0);
        t.setLEDBack = LedSet(999, 0);
        t.setLEDFrontStored = LedSet(10, 10);
        t.setLEDBackStored = LedSet(10, 10);
        memset(t.byColorOption, 9, sizeof t.byColorOption);

        // Plain codes restore the stored gains and LEDs. Codes 1, 2 and 4 keep one colour and its
        // opposite, with YGWord always kept. 0x4000 codes take the mode's gain set, zero every LED
        // word and set the drop, emphasis or emboss options. The offset and the stored LEDs are
        // never touched, and nColorMode records the code.
        s.SelectScanMode(c.code);
        const std::string what = "code " + std::to_string(c.code);
        const tagAFESET wantGain = c.gainSet < 0 ? AfeSet(10) : AfeSet((BYTE)(50 + 10 * c.gainSet));
        EXPECT_EQ(Bytes(wantGain), Bytes(t.setGain)) << what;
        EXPECT_EQ(Bytes(AfeSet(90)), Bytes(t.setOffset)) << what;
        EXPECT_EQ(c.front, Words(t.setLEDFront)) << what;
        EXPECT_EQ(c.front, Words(t.setLEDBack)) << what;
        EXPECT_EQ(Words(LedSet(10, 10)), Words(t.setLEDFrontStored)) << what;
        EXPECT_EQ(c.options, std::vector<BYTE>(t.byColorOption, t.byColorOption + 6)) << what;
        EXPECT_EQ(c.code, t.nColorMode) << what;
    }
}

TEST(SettingPresets, UnknownCodeThrowsAfterRestoringTheStoredSets)
{
    // Before throwing, the gain and front LEDs are restored from their stored copies, and the back
    // LEDs take the zeroed stored copy of a fresh block. nColorMode and the options keep their
    // earlier values. The caller owns the thrown pointer and deletes it.
    for (int code : {3, 5, 8, 0x4000, 0x4003, -1}) {
        CSetting s;
        tagSETTING& t = s.m_Setting;
        t.setGain = AfeSet(200);
        t.setGainStored = AfeSet(10);
        t.setLEDFrontStored = LedSet(1, 1);
        t.setLEDBack = LedSet(500, 1);
        t.nColorMode = 6;
        memset(t.byColorOption, 9, sizeof t.byColorOption);
        CCmdError* err = nullptr;
        try {
            s.SelectScanMode(code);
        } catch (CCmdError* e) {
            err = e;
        }
        ASSERT_NE(nullptr, err) << code;
        EXPECT_STREQ(".\\Scanner\\SettingSoftware", err->GetText()) << code;
        EXPECT_EQ(MSGTYPE_CMDERROR, err->GetType());
        delete err;
        EXPECT_EQ(Bytes(AfeSet(10)), Bytes(t.setGain)) << code;
        EXPECT_EQ(Words(LedSet(1, 1)), Words(t.setLEDFront)) << code;
        EXPECT_EQ(std::vector<WORD>(7, 0), Words(t.setLEDBack)) << code;
        EXPECT_EQ(6, t.nColorMode) << code;
        EXPECT_EQ(std::vector<BYTE>(6, 9), std::vector<BYTE>(t.byColorOption, t.byColorOption + 6));
    }
}
