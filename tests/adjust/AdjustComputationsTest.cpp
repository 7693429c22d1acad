// The adjustments' computations, each over a table of cases.
#include "AdjustSupport.h"
#include "AnaproAdjustment.h"
#include "ImageSensorAdjustment.h"
#include "LEDAdjustment.h"

#include <gtest/gtest.h>

#include <cstring>

// The test reads everything through a CLight reference. The expected items are 23 + 2i for the
// front and 24 + 2i for the back, so channel 5 gives 33 and 34. Every index from 6 up, including a
// far one such as 100, yields 0 for both the items and the targets.
TEST(LEDChannels, ItemCodesPerChannelAndNothingBeyondTheSixth)
{
    CLEDAdjustment t;
    // Channel 5's targets are read back below as 700 for the front and 800 for the back.
    t.SetTargets(5, 700, 800);
    CLight& light = t;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(23 + 2 * i, light.GetFrontItem(i)) << i;
        EXPECT_EQ(24 + 2 * i, light.GetBackItem(i)) << i;
    }
    EXPECT_EQ(33, light.GetFrontItem(5));
    EXPECT_EQ(34, light.GetBackItem(5));
    EXPECT_EQ(700, light.GetFrontTarget(5));
    EXPECT_EQ(800, light.GetBackTarget(5));
    // Index 6 is the first one past the last channel, and 100 is far beyond it, so the loop covers
    // both the boundary and a large value.
    for (int i : {6, 7, 100}) {
        EXPECT_EQ(0, light.GetFrontTarget(i));
        EXPECT_EQ(0, light.GetBackTarget(i));
        EXPECT_EQ(0, light.GetFrontItem(i));
        EXPECT_EQ(0, light.GetBackItem(i));
    }
}

// Only sensor mode 16 takes the 3685 target. Its neighbour 17, the values 0 and 32, and the
// extreme 255 all take 4000.
TEST(AdjustComputations, GainTargetBySensorMode)
{
    EXPECT_EQ(3685, GainTargetFor(16));
    for (BYTE mode : {0, 32, 17, 255})
        EXPECT_EQ(4000, GainTargetFor(mode)) << (int)mode;
}

TEST(AdjustComputations, CheckRangeLimitsAreInclusive)
{
    // Pixel 0 holds 5, which is below every min in the table. Any case that starts at index 0
    // therefore fails unless the range skips that pixel.
    CSumBuf line(6);
    const UINT values[] = {5, 100, 200, 150, 120, 300};
    for (int i = 0; i < 6; ++i)
        line[i] = values[i];
    // A count of -1 runs to the end of the line, as the rows with -1 show.
    struct Case {
        int first, count;
        UINT min, max;
        BOOL ok;
    } cases[] = {
        {1, 4, 100, 200, TRUE},   // largest equals max, smallest equals min
        {1, 4, 100, 199, FALSE},  // one above the max
        {1, 4, 101, 200, FALSE},  // one below the min
        {1, -1, 100, 300, TRUE},  // to the end
        {0, -1, 100, 300, FALSE}, // the ignored pixel counts when not skipped
        {1, -1, 100, 299, FALSE},
    };
    // Both limits are inclusive. Pixels 1 to 4 hold 100 to 200, so the range 100..200 passes,
    // while lowering the max to 199 or raising the min to 101 fails.
    for (const Case& c : cases)
        EXPECT_EQ(c.ok, CheckRange(line, c.first, c.count, c.min, c.max))
            << c.first << " " << c.count << " " << c.min << " " << c.max;
}

// Each row fits x = x0 + (y - y0)(x1 - x0)/(y1 - y0) in integer division, except y 0 and equal y
// values, which give 0. For example, row five gives 200 + 2456 × 1300 / 893 = 200 + 3575 = 3775.
TEST(AdjustComputations, InterpolateTable)
{
    struct Case {
        int x0, y0, x1, y1, y, x;
    } cases[] = {
        {200, 100, 1500, 1400, 0, 0},    // y 0
        {200, 100, 200, 100, 50, 0},     // equal y values
        {200, 100, 1500, 1400, 750, 850},
        {200, 100, 1500, 1400, 1400, 1500},
        {200, 137, 1500, 1030, 2593, 3775},
        {0, 0, 10, 3, 1, 3},             // 10/3 truncates toward zero
        {0, 0, 10, -3, 1, -3},           // and below zero toward zero too
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.x, Interpolate(c.x0, c.y0, c.x1, c.y1, c.y)) << c.x0 << " " << c.y0 << " " << c.y;
}

// Drop-out codes 1, 2 and 3 keep only red, green or blue and zero the other two. Switch-off codes
// 1 to 3 zero just that colour. Both apply together, so dropping green while switching green off
// leaves all three at 0.
TEST(AdjustComputations, ColourDropoutKeepsOrSwitchesOffColours)
{
    struct Case {
        BYTE dropF, dropB, offF, offB;
        WORD front[3], back[3];
    } cases[] = {
        {0, 0, 0, 0, {10, 20, 30}, {40, 50, 60}},
        {1, 0, 0, 0, {10, 0, 0}, {40, 50, 60}},
        {2, 3, 0, 0, {0, 20, 0}, {0, 0, 60}},
        {3, 1, 0, 0, {0, 0, 30}, {40, 0, 0}},
        {0, 0, 1, 2, {0, 20, 30}, {40, 0, 60}},
        {0, 0, 3, 3, {10, 20, 0}, {40, 50, 0}},
        {2, 0, 2, 0, {0, 0, 0}, {40, 50, 60}},   // drop-out and switch-off of the same colour
        {4, 9, 4, 7, {10, 20, 30}, {40, 50, 60}}, // unknown codes change nothing
    };
    for (const Case& c : cases) {
        // Zero-initialising the struct keeps every field except the LED words and the four colour
        // options the same across cases.
        tagSETTING s = {};
        // The opposite words and the seventh word get their own values, so the checks below would
        // catch a write past the first three words.
        s.setLEDFront = {10, 20, 30, 11, 21, 31, 77};
        s.setLEDBack = {40, 50, 60, 41, 51, 61, 88};
        s.byColorOption[COLOROPT_DROPFRONT] = c.dropF;
        s.byColorOption[COLOROPT_DROPBACK] = c.dropB;
        s.byColorOption[COLOROPT_EMPHFRONT] = c.offF;
        s.byColorOption[COLOROPT_EMPHBACK] = c.offB;
        ApplyColourDropout(s);
        SCOPED_TRACE(testing::Message() << (int)c.dropF << (int)c.dropB << (int)c.offF << (int)c.offB);
        EXPECT_EQ(c.front[0], s.setLEDFront.Red);
        EXPECT_EQ(c.front[1], s.setLEDFront.Green);
        EXPECT_EQ(c.front[2], s.setLEDFront.Blue);
        EXPECT_EQ(c.back[0], s.setLEDBack.Red);
        EXPECT_EQ(c.back[1], s.setLEDBack.Green);
        EXPECT_EQ(c.back[2], s.setLEDBack.Blue);
        EXPECT_EQ(11, s.setLEDFront.OppositeRed) << "only the first three words";
        EXPECT_EQ(77, s.setLEDFront.YGWord);
        EXPECT_EQ(61, s.setLEDBack.OppositeBlue);
    }
}

// Plane by plane, each colour holds its front half and then its back half. With 12 pixels, that
// puts 0, 1, 4, 5, 8 and 9 on the front.
TEST(AdjustComputations, SidesOfAColourLineArePlaneHalvesJoined)
{
    // Red front, red back, green front, green back, blue front, blue back.
    CSumBuf line(12);
    for (int i = 0; i < 12; ++i)
        line[i] = (UINT)i;
    CSumBuf front, back;
    SplitSides(line, TRUE, front, back);
    ASSERT_EQ(6, front.GetSize());
    ASSERT_EQ(6, back.GetSize());
    const UINT wantFront[] = {0, 1, 4, 5, 8, 9}, wantBack[] = {2, 3, 6, 7, 10, 11};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(wantFront[i], front[i]);
        EXPECT_EQ(wantBack[i], back[i]);
    }
    // For a non-colour line, the first half goes to the front and the second to the back, so the
    // front tops out at 5 and the back starts at 6.
    SplitSides(line, FALSE, front, back);
    EXPECT_EQ(5u, front.GetMax());
    EXPECT_EQ(6u, back.GetMin());
}

// The rows fit start × target / (max - dark), capped at 8191. For instance, 200 × 1000 / (600 -
// 100) = 400. When max is not above dark, the divisor is 1, so 200 × 1000 = 200000, which caps at
// 8191.
TEST(LEDSearch, FirstPassScalesTheStartLevel)
{
    struct Case {
        int start, target, max, dark, value;
    } cases[] = {
        {200, 1000, 600, 100, 400},
        {200, 1000, 100, 100, 8191},  // not above the dark level: divided by 1, capped
        {200, 10, 100, 100, 2000},
        {200, 1000, 50, 100, 8191},
    };
    for (const Case& c : cases) {
        LEDSearchSide side;
        LEDSearchFirst(side, c.start, c.target, c.max, c.dark);
        EXPECT_EQ(c.value, side.value) << c.max << " " << c.dark;
    }
}

// Too bright moves the value down by one step, and too dark moves it up by the larger of the step
// and the scaled increase; for example, 400 × 500 / 500 = 400 gives 800. When the deviation falls
// below 6 percent, the step halves, and a step halved to 1 ends the search. Values end clamped
// between 1 and 8191.
TEST(LEDSearch, LaterPassesStepTowardsTheTarget)
{
    struct Case {
        int value, step, net, target;
        int newValue, newStep;
        BOOL done;
    } cases[] = {
        {400, 64, 1100, 1000, 336, 64, FALSE},  // pct 10: too bright by a step; step stays (10 is not below 6)
        {400, 64, 900, 1000, 464, 64, FALSE},   // pct 11: inc 44 is not above the step
        {400, 16, 500, 1000, 800, 16, FALSE},   // pct 100: inc 400
        {400, 64, 1030, 1000, 400, 64, TRUE},   // within 3 percent: done, unchanged
        {400, 64, 1050, 1000, 336, 32, FALSE},  // pct 5 is below 6: the step halves
        {400, 2, 1050, 1000, 398, 1, TRUE},     // halved down to 1: done at once
        {8191, 64, 10, 1000, 8191, 64, TRUE},
        {9000, 64, 10, 1000, 8191, 64, TRUE},
        {1, 64, 10, 1000, 1, 64, TRUE},
        {0, 64, 10, 1000, 1, 64, TRUE},
        {8150, 64, 500, 1000, 8191, 64, FALSE}, // capped
        {50, 64, 1100, 1000, 50, 64, FALSE},    // not above the step: unchanged
        {400, 64, 0, 1000, 8191, 64, FALSE},     // net 0 divides by 1: inc 400000, capped
    };
    for (const Case& c : cases) {
        LEDSearchSide side;
        side.value = c.value;
        side.step = c.step;
        // The rows treat this 3 as the tolerance: a net of 1030 against 1000 is within 3 percent,
        // so the search is done and the value is left unchanged.
        LEDSearchNext(side, c.net, c.target, 3);
        SCOPED_TRACE(testing::Message() << c.value << " " << c.net << " " << c.target);
        EXPECT_EQ(c.newValue, side.value);
        EXPECT_EQ(c.newStep, side.step);
        EXPECT_EQ(c.done, side.done);
    }
}

// Colour code 5 gives half the saturation at 100 percent: 3400 / 2 = 1700 and 3000 / 2 = 1500.
TEST(LEDSearch, TargetsPerChannelByModeCode)
{
    // Colour: half the saturation at 100 percent.
    LEDTargets c = MakeLEDTargets(5, 3, 3400, 3000, 100, 100);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(1700, c.front[i]) << i;
        EXPECT_EQ(1500, c.back[i]) << i;
    }
    // Gray: 80 percent of a sixth; red a third of green, blue 1.
    LEDTargets g = MakeLEDTargets(2, 1, 3000, 3600, 80, 80);
    // The front green is 3000 / 6 × 80% = 400, and red is a third of that, 133 after truncation.
    // The back works the same way: 3600 / 6 × 80% = 480, with red 160.
    const int front[6] = {133, 400, 1, 133, 400, 1};
    const int back[6] = {160, 480, 1, 160, 480, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(front[i], g.front[i]) << i;
        EXPECT_EQ(back[i], g.back[i]) << i;
    }
    // For mode code 7, every front target comes out as 3, which is the image type passed in.
    LEDTargets o = MakeLEDTargets(7, 3, 3000, 3000, 0, 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(3, o.front[i]) << "the image type";
}

TEST(AnaproComputations, OffsetAndGainSteps)
{
    // An offset level can come out negative, as in the next line's -2, and a huge level caps at
    // 255.
    EXPECT_EQ(41, OffsetForLevel(250, 100, 10));
    EXPECT_EQ(-2, OffsetForLevel(0, 0, 10));  // below the window: negative, truncated toward zero
    EXPECT_EQ(255, OffsetForLevel(100000, 0, 10));
    // Level 2000, gain 35, target 3685: 335 - 162.
    EXPECT_EQ(173, NextGain(35, 2000, 3685, 255));
    // With a max of 100, the 173 from the previous line is capped at 100.
    EXPECT_EQ(100, NextGain(35, 2000, 3685, 100));
    // A level near full scale pushes the gain ever lower; the product
    // (335 - G) × L × 335 soon needs more than 32 bits.
    EXPECT_EQ(10, NextGain(35, 4000, 3685, 255));
    EXPECT_EQ(-17, NextGain(10, 4000, 3685, 255));
    EXPECT_EQ(-10883, NextGain(-10000, 4000, 3685, 255));
}

TEST(ImageSensorComputations, NewOffsetValue)
{
    struct Case {
        int level, gain, offset, target, result;
    } cases[] = {
        {96, 0, 128, 96, 128},
        {96, 50, 17, 96, 17},
        {539, 0, 128, 96, 16},   // (443 / 4096 × 1980 × 79 / 150.48) = 112.4
        {4095, 0, 128, 96, 0},   // far above: 0, never below
        {0, 0, 250, 96, 255},    // far below: at most 255
        {176, 35, 16, 96, 5},
    };
    // Results stay within 0..255, and a level equal to the target keeps the offset it was given.
    for (const Case& c : cases)
        EXPECT_EQ(c.result, NewOffsetValue(c.level, c.gain, c.offset, c.target)) << c.level << " " << c.gain;
}

TEST(ImageSensorComputations, GainTargetLightAndLimits)
{
    struct Gain {
        int level, gain, target, result;
    } gains[] = {
        {2730, 17, 2730, 17},  // level equal to the target: unchanged
        {1543, 0, 2730, 35},
        {2593, 0, 2730, 4},
        {5000, 79, 2730, 79},  // 79 stays 79
        {0, 79, 2730, 79},
        {9000, 0, 2730, 0},    // never below 0
    };
    // The gain is unchanged at the target, stays at 79 whatever the level, and never goes below 0.
    for (const Gain& g : gains)
        EXPECT_EQ(g.result, NewGainValue(g.level, g.gain, g.target)) << g.level << " " << g.gain;

    EXPECT_EQ(2593, LightTarget(4000));
    EXPECT_EQ(1500, LightTarget(2000));

    int p[3];
    // The default reference powers depend on the resolution: 300 gives 1500 for all three, while
    // 200 gives 3000, 5000 and 5000.
    DefaultReferencePowers(300, p);
    EXPECT_EQ(1500, p[0]);
    EXPECT_EQ(1500, p[1]);
    EXPECT_EQ(1500, p[2]);
    DefaultReferencePowers(200, p);
    EXPECT_EQ(3000, p[0]);
    EXPECT_EQ(5000, p[1]);
    EXPECT_EQ(5000, p[2]);

    EXPECT_EQ(3000, LEDLimit(300));
    EXPECT_EQ(3000, LEDLimit(200));
    EXPECT_EQ(6000, LEDLimit(600));
    int words[3] = {4000, 2000, 1000};
    // The words are scaled by limit / largest, so the largest becomes the limit: 4000 → 3000
    // multiplies by 3/4, turning 2000 into 1500 and 1000 into 750.
    ScaleToLimit(words, 3000);
    EXPECT_EQ(3000, words[0]);
    EXPECT_EQ(1500, words[1]);
    EXPECT_EQ(750, words[2]);
    // The largest word already equals the limit, so nothing changes, even for small words like 20.
    int under[3] = {3000, 20, 1};
    ScaleToLimit(under, 3000);
    EXPECT_EQ(3000, under[0]);
    EXPECT_EQ(20, under[1]);
}

// Image type 3 weights every colour 4096. Gray with no options splits the weight into thirds, 4096
// / 3 = 1365. A drop-out code puts all 4096 on one colour. An emboss code zeroes one colour and
// halves the weight between the others, and when both bytes are set, the emboss byte decides.
TEST(ImageSensorComputations, ColourWeights)
{
    struct Case {
        int type;
        BYTE drop, emboss;
        int w[3];
    } cases[] = {
        {3, 1, 1, {4096, 4096, 4096}},
        {1, 0, 0, {1365, 1365, 1365}},
        {1, 1, 0, {4096, 0, 0}},
        {1, 2, 0, {0, 4096, 0}},
        {1, 3, 0, {0, 0, 4096}},
        {1, 0, 1, {0, 2048, 2048}},
        {1, 0, 2, {2048, 0, 2048}},
        {1, 0, 3, {2048, 2048, 0}},
        {1, 1, 3, {2048, 2048, 0}},  // the emboss byte's weights win
    };
    for (const Case& c : cases) {
        int w[3];
        ColourWeights(c.type, c.drop, c.emboss, w);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.w[i], w[i]) << c.type << " " << (int)c.drop << " " << (int)c.emboss << " " << i;
    }
}
