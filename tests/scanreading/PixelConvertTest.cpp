// 12-bit unpacking, shading gains and shading correction.
#include "PixelConvert.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Unpack12, ReverseAndTwoSided)
{
    const BYTE three[] = {0x21, 0x43, 0x65};
    WORD out[2] = {};
    Unpack12Reverse(out, three, 2);
    EXPECT_EQ(0x654, out[0]);
    EXPECT_EQ(0x321, out[1]);
    Unpack12TwoSided(out, three, 2);
    EXPECT_EQ(0x321, out[0]);
    EXPECT_EQ(0x654, out[1]);
}

TEST(Unpack12, TablesOfSamples)
{
    // Samples a..e packed: a=0x123 b=0x456 c=0x789 d=0xABC e=0xDEF.
    const BYTE packed[] = {0x23, 0x61, 0x45, 0x89, 0xC7, 0xAB, 0xEF, 0x0D};
    struct Case {
        bool twoSided;
        int count;
        std::vector<WORD> out;
    } cases[] = {
        {false, 1, {0x123}},
        {false, 4, {0xABC, 0x789, 0x456, 0x123}},
        {false, 5, {0xDEF, 0xABC, 0x789, 0x456, 0x123}},  // odd: the last from two bytes
        {true, 4, {0x789, 0x123, 0x456, 0xABC}},          // even ones fill out[1], out[0]; odd out[2], out[3]
        {true, 2, {0x123, 0x456}},
    };
    for (const Case& c : cases) {
        std::vector<WORD> out(c.out.size() + 1, 0xFFFF);
        if (c.twoSided)
            Unpack12TwoSided(out.data(), packed, c.count);
        else
            Unpack12Reverse(out.data(), packed, c.count);
        EXPECT_EQ(0xFFFF, out.back()) << "nothing past count";
        out.pop_back();
        EXPECT_EQ(c.out, out) << (c.twoSided ? "two-sided " : "reverse ") << c.count;
        // Added into sums, the same places: each sum grows by its sample
        // (some pass 2^32 and wrap).
        std::vector<UINT> sums(c.out.size() + 1, 0xFFFFF800u);
        if (c.twoSided)
            AddUnpacked12TwoSided(sums.data(), packed, c.count);
        else
            AddUnpacked12Reverse(sums.data(), packed, c.count);
        EXPECT_EQ(0xFFFFF800u, sums.back()) << "nothing past count";
        for (size_t i = 0; i < c.out.size(); ++i)
            EXPECT_EQ((UINT)(0xFFFFF800u + c.out[i]), sums[i]) << "added " << c.count << " at " << i;
    }
}

TEST(ShadingGain, TargetTimes256OverValue)
{
    struct Case {
        UINT target, value, gain;
    } cases[] = {{3000, 3000, 256}, {3000, 1500, 512}, {3000, 0, 0}, {3000, 4095, 187},
                 {0x01000000, 1, 0}, {0x01000001, 2, 128}};  // target × 256 wraps at 2^32
    for (const Case& c : cases) {
        UINT v = c.value;
        MakeShadingGain(&v, 1, c.target);
        EXPECT_EQ(c.gain, v) << c.target << " / " << c.value;
    }
}

TEST(ShadingCorrection, ClampedIntoTheLowWord)
{
    struct Case {
        UINT value, gain, black, out;
    } cases[] = {
        {100, 256, 120, 0},                      // below black
        {4000, 512, 0, 4095},                    // clamped
        {1000, 256, 100, 900},
        {1000, 384, 100, 1350},
        {4095, 1048064, 0, 4095},                // the product passes 32 bits
        {0x00050000 | 2000, 256, 0x00050000, 0x00050000 | 2000},  // the upper word stays
        {0x00070000 | 500, 0, 0x00070000, 0x00070000},
    };
    for (const Case& c : cases) {
        UINT v = c.value;
        ApplyShadingCorrection(&v, &c.gain, &c.black, 1);
        EXPECT_EQ(c.out, v) << c.value << " gain " << c.gain << " black " << c.black;
    }
}

TEST(ShadingCorrection, NullPointersChangeNothing)
{
    UINT v = 1000, g = 256, b = 0;
    ApplyShadingCorrection(nullptr, &g, &b, 1);
    ApplyShadingCorrection(&v, nullptr, &b, 1);
    ApplyShadingCorrection(&v, &g, nullptr, 1);
    EXPECT_EQ(1000u, v);
}

} // namespace
