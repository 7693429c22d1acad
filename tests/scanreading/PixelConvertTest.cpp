// 12-bit unpacking, shading gains and shading correction.
#include "PixelConvert.h"
#include "Setting.h"
#include "SumBuf.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The three bytes hold two samples: byte 0 with the low nibble of byte 1 gives 0x321, and the high
// nibble of byte 1 with byte 2 gives 0x654. The reverse unpacking writes them last first, while
// the two-sided one keeps their order when there are only two.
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
    // Each case gives the unpacking, how many samples to take and the exact words expected. In the
    // two-sided rows the even samples go reversed into the first half and the odd ones in order
    // into the second.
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
        // The extra word, filled with 0xFFFF, catches a write past the requested count; it is
        // popped before the comparison.
        std::vector<WORD> out(c.out.size() + 1, 0xFFFF);
        if (c.twoSided)
            Unpack12TwoSided(out.data(), packed, c.count);
        else
            Unpack12Reverse(out.data(), packed, c.count);
        EXPECT_EQ(0xFFFF, out.back()) << "nothing past count";
        out.pop_back();
        EXPECT_EQ(c.out, out) << (c.twoSided ? "two-sided " : "reverse ") << c.count;
    }
}

// The means of packed lines against their samples unpacked line by line
// and added, for each layout; 5000 and 4100 lines pass the point where the
// sums of 16 bits are carried on.
TEST(AveragePackedLines, MeansOfTheUnpackedSamples)
{
    struct Case {
        BYTE sensorMode;
        BOOL duplex;
        WORD type;
        int pixels;
        int lines;
    } cases[] = {{16, TRUE, 3, 7, 5000}, {16, FALSE, 3, 5, 70}, {16, TRUE, 1, 9, 33},
                 {0, FALSE, 1, 11, 4100}, {0, TRUE, 3, 6, 10}, {16, FALSE, 1, 4, 1}};
    // The seed carries on across cases, so each layout gets different pseudo-random bytes.
    unsigned seed = 12345;
    for (const Case& c : cases) {
        tagSETTING s = {};
        s.bySensorMode = c.sensorMode;
        s.bDuplex = c.duplex;
        s.wImageType = c.type;
        s.wBitsPerSample = 12;
        s.nPixelsPerLine = c.pixels;
        const int samples = c.type;
        // Samples of a whole line over both sides and all planes. For duplex colour of 7 pixels: 2
        // × 3 × 7 = 42, so 14 samples and (14 × 3 + 1) / 2 + 1 = 22 bytes a plane, 66 a line.
        const int n = (c.duplex ? 2 : 1) * samples * c.pixels;
        const int planeSamples = n / samples;
        const int planeBytes = (planeSamples * 3 + 1) / 2 + 1;  // a byte of padding after each plane line
        s.nBytesPerLine = samples * planeBytes;
        std::vector<BYTE> page((size_t)s.nBytesPerLine * c.lines);
        for (BYTE& b : page) {
            seed = seed * 1103515245u + 12345u;
            b = (BYTE)(seed >> 16);
        }
        std::vector<unsigned long long> totals((size_t)n, 0);
        std::vector<WORD> line((size_t)n);
        for (int y = 0; y < c.lines; ++y) {
            const BYTE* in = page.data() + (size_t)y * s.nBytesPerLine;
            // Mode 16 duplex unpacks each plane two-sided into its own slot. Mode 16 simplex puts
            // plane p into slot samples − 1 − p. Any other mode unpacks the whole line as one
            // reversed run.
            if (c.sensorMode == 16 && c.duplex) {
                for (int p = 0; p < samples; ++p)
                    Unpack12TwoSided(line.data() + p * planeSamples, in + p * planeBytes, planeSamples);
            } else if (c.sensorMode == 16) {
                for (int p = 0; p < samples; ++p)
                    Unpack12Reverse(line.data() + (samples - 1 - p) * planeSamples, in + p * planeBytes,
                                    planeSamples);
            } else {
                Unpack12Reverse(line.data(), in, n);
            }
            for (int i = 0; i < n; ++i)
                totals[(size_t)i] += line[(size_t)i];
        }
        CSumBuf sum;
        ASSERT_TRUE(AveragePackedLines(sum, page.data(), c.lines, s)) << c.lines << " lines";
        ASSERT_EQ(n, sum.GetSize());
        EXPECT_EQ(1, sum.m_nLines);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ((UINT)((totals[(size_t)i] + (unsigned)c.lines / 2) / (unsigned)c.lines), sum[i])
                << "position " << i << " of " << n << ", " << c.lines << " lines, sensor " << (int)c.sensorMode;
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
        // The gain is computed in place. 3000 × 256 / 4095 truncates 187.5 to 187, and a zero
        // value gives 0. target × 256 is kept in 32 bits, so 0x01000001 gives 256, which halves to
        // 128.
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
    // Each case expects (value − black) × gain / 256 in the low word, floored at 0 and clamped to
    // 4095 (900 × 384 / 256 = 1350), with the value's upper word carried through.
    for (const Case& c : cases) {
        UINT v = c.value;
        ApplyShadingCorrection(&v, &c.gain, &c.black, 1);
        EXPECT_EQ(c.out, v) << c.value << " gain " << c.gain << " black " << c.black;
    }
}

TEST(ShadingCorrection, NullPointersChangeNothing)
{
    UINT v = 1000, g = 256, b = 0;
    // Each call leaves one pointer null, and v must still read 1000 afterwards.
    ApplyShadingCorrection(nullptr, &g, &b, 1);
    ApplyShadingCorrection(&v, nullptr, &b, 1);
    ApplyShadingCorrection(&v, &g, nullptr, 1);
    EXPECT_EQ(1000u, v);
}

} // namespace
