// The level checks and white coefficients of the shading capture, on
// made-up lines.
#include "ShadingAdjustment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A line of `size` pixels all equal to `value`, except `bad` at `badAt` when badAt is not
// negative.
CSumBuf Line(int size, UINT value, int badAt = -1, UINT bad = 0)
{
    CSumBuf line(size);
    line.Fill(value);
    if (badAt >= 0)
        line[badAt] = bad;
    return line;
}

// A null result, meaning the check passed, becomes "(passes)".
std::string Text(const char* p)
{
    return p ? p : "(passes)";
}

TEST(ShadingLevels, BlackCheckNamesThePartOutsideItsLimits)
{
    ShadingLimits l;
    l.nIgnoreFront = 0;
    const struct {
        const char* what;
        BYTE mode;
        BOOL colour;
        int size;
        int badAt;
        UINT bad;
        int ignoreFront, ignoreBack;
        const char* expected;
    } cases[] = {
        {"gray front", 16, FALSE, 40, 3, 0, 0, 0, "Black Level Error - Front"},
        {"gray back", 16, FALSE, 40, 25, 9000, 0, 0, "Black Level Error - Back"},
        {"gray good", 16, FALSE, 40, -1, 0, 0, 0, nullptr},
        // Colour: each plane holds both sides, so the back of red comes
        // before the front of green.
        {"colour red back", 16, TRUE, 60, 15, 0, 0, 0, "Black Level Error - Back"},
        {"colour green front", 16, TRUE, 60, 25, 0, 0, 0, "Black Level Error - Front"},
        {"colour blue back", 16, TRUE, 60, 59, 0, 0, 0, "Black Level Error - Back"},
        {"mode 32 red", 32, TRUE, 30, 9, 0, 0, 0, "Black Level Error - Red"},
        {"mode 32 green", 32, TRUE, 30, 10, 0, 0, 0, "Black Level Error - Green"},
        {"mode 32 blue", 32, TRUE, 30, 26, 9000, 0, 0, "Black Level Error - Blue"},
        {"mode 32 even", 32, FALSE, 30, 8, 0, 0, 0, "Black Level Error - Even"},
        {"mode 32 odd", 32, FALSE, 30, 13, 9000, 0, 0, "Black Level Error - Odd"},
        {"front ignored", 16, FALSE, 40, 9, 0, 10, 0, nullptr},
        {"first compared front pixel", 16, FALSE, 40, 10, 0, 10, 0, "Black Level Error - Front"},
        {"back ignored", 16, FALSE, 40, 22, 0, 0, 3, nullptr},
        {"back past ignored", 16, FALSE, 40, 23, 0, 0, 3, "Black Level Error - Back"},
        {"mode 32 front ignored", 32, FALSE, 30, 4, 0, 3, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        l.nIgnoreFront = c.ignoreFront;
        l.nIgnoreBack = c.ignoreBack;
        EXPECT_EQ(Text(c.expected), Text(CheckBlackLevels(Line(c.size, 50, c.badAt, c.bad), c.mode, c.colour, l)));
    }
}

TEST(ShadingLevels, BlackCheckSwitchedOffAcceptsAllZeros)
{
    ShadingLimits l;
    const CSumBuf zeros = Line(40, 0);
    // With the default limits, an all-zero line fails on its first pixel, which lies in the front.
    EXPECT_EQ(std::string("Black Level Error - Front"), Text(CheckBlackLevels(zeros, 16, FALSE, l)));
    l.bCheckBlack = FALSE;
    EXPECT_EQ(nullptr, CheckBlackLevels(zeros, 16, FALSE, l));
    EXPECT_EQ(nullptr, CheckBlackLevels(zeros, 32, TRUE, l));
}

TEST(ShadingLevels, WhiteCheckPlaneByPlane)
{
    ShadingLimits l;
    const struct {
        const char* what;
        BYTE mode;
        BOOL colour;
        int size;
        int badAt;
        UINT bad;
        const char* expected;
    } cases[] = {
        {"gray front", 16, FALSE, 40, 0, 99, "White Level Error - Front"},
        {"gray back", 16, FALSE, 40, 39, 8191, "White Level Error - Back"},
        {"colour blue back", 16, TRUE, 60, 55, 0, "White Level Error - Back"},
        {"colour green front", 16, TRUE, 60, 21, 0, "White Level Error - Front"},
        {"mode 32 colour blue", 32, TRUE, 30, 29, 0, "White Level Error - Front"},
        {"mode 32 gray even", 32, FALSE, 30, 28, 0, "White Level Error - Front"},
        // Only the even plane is compared in gray with sensor mode 32.
        {"mode 32 gray odd", 32, FALSE, 30, 29, 0, nullptr},
        // Other modes: one side, the whole plane.
        {"mode 0 last pixel", 0, FALSE, 40, 39, 0, "White Level Error - Front"},
        {"at the limits", 16, FALSE, 40, 5, 100, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSumBuf planes[3];
        // SplitWhitePlanes fills `planes` from the line. The check is given one plane for gray and
        // three for colour.
        SplitWhitePlanes(Line(c.size, 3000, c.badAt, c.bad), c.mode, c.colour, planes);
        EXPECT_EQ(Text(c.expected), Text(CheckWhiteLevels(planes, c.colour ? 3 : 1, c.mode, l)));
    }
    CSumBuf planes[3];
    SplitWhitePlanes(Line(40, 3000, 3, 0), 16, FALSE, planes);
    l.nIgnoreFront = 4;
    // Pixel 3 falls inside the four ignored front pixels.
    EXPECT_EQ(nullptr, CheckWhiteLevels(planes, 1, 16, l)) << "ignored front pixels";
    l.nIgnoreFront = 0;
    l.bCheckWhite = FALSE;
    EXPECT_EQ(nullptr, CheckWhiteLevels(planes, 1, 16, l)) << "check off";
}

TEST(ShadingLevels, WhitePlanesFollowModeAndType)
{
    CSumBuf line(12);
    // Each value equals its index, so the planes show which pixel went where.
    for (int i = 0; i < 12; ++i)
        line[i] = (UINT)i;
    CSumBuf p[3];
    SplitWhitePlanes(line, 16, TRUE, p);
    // Mode 16 colour cuts the line into thirds, so green starts at pixel 4.
    EXPECT_EQ(4u, p[1][0]) << "thirds";
    SplitWhitePlanes(line, 32, TRUE, p);
    // Mode 32 colour takes every third pixel, so green is pixels 1, 4, 7 and 10.
    EXPECT_EQ(1u, p[1][0]) << "triples";
    EXPECT_EQ(4, p[1].GetSize());
    CSumBuf q[3];
    SplitWhitePlanes(line, 32, FALSE, q);
    // Mode 32 gray takes pairs: six even pixels, and q[1][1] is pixel 3.
    EXPECT_EQ(6, q[0].GetSize()) << "pairs";
    EXPECT_EQ(3u, q[1][1]);
    CSumBuf r[3];
    SplitWhitePlanes(line, 16, FALSE, r);
    EXPECT_EQ(12, r[0].GetSize()) << "whole line";
}

TEST(ShadingLevels, WhiteCoefficientsDivideTheLow24BitsOfTheScaledTarget)
{
    const struct {
        UINT target;
        UINT v;
        UINT expected;
    } cases[] = {
        {4094, 0, 0},           {4094, 1, 1048064},     {4094, 4094, 256}, {4094, 3000, 1048064 / 3000},
        {4094, 8190, 127},      {0x10000, 1000, 0},     {0x10001, 2, 128}, {0xFFFFFFFF, 1, 0xFFFF00},
    };
    for (const auto& c : cases) {
        CSumBuf line(1);
        line[0] = c.v;
        MakeWhiteCoefficients(line, c.target);
        EXPECT_EQ(c.expected, line[0]) << c.target << " / " << c.v;
    }
}

} // namespace
