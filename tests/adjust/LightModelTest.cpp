// The emulated sensors' physics, sample by sample.
#include "LightModel.h"

#include "DevicePages.h"
#include "ScannerState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using namespace txemu;

// The page applies one gain and one offset to all three bytes of each side. The same red, green
// and blue words are written on both sides, high byte first, so 1000 becomes 0x03, 0xE8.
std::vector<uint8_t> AnalogPageOf(uint8_t gain, uint8_t offset, uint16_t red, uint16_t green, uint16_t blue)
{
    std::vector<uint8_t> page(AnalogPage::Size, 0);
    for (size_t side : {AnalogPage::FrontGain, AnalogPage::BackGain})
        for (int p = 0; p < 3; ++p)
            page[side + p] = gain;
    for (size_t side : {AnalogPage::FrontOffset, AnalogPage::BackOffset})
        for (int p = 0; p < 3; ++p)
            page[side + p] = offset;
    for (size_t side : {AnalogPage::FrontLED, AnalogPage::BackLED}) {
        const uint16_t words[3] = {red, green, blue};
        for (int c = 0; c < 3; ++c) {
            page[side + 2 * c] = (uint8_t)(words[c] >> 8);
            page[side + 2 * c + 1] = (uint8_t)words[c];
        }
    }
    return page;
}

int Pedestal(uint32_t side, uint32_t plane, uint32_t pixel600)
{
    // This is the dark level at zero gain and offset: 40 plus three times the pixel's deviation,
    // rounded.
    return 40 + (int)std::lround(3.0 * PixelDeviation(side, plane, pixel600, 1));
}

TEST(LightModel, DarkLevelOffsetAndGainLaw)
{
    ImagingState quiet;
    quiet.noiseOff = true;
    struct Case {
        uint8_t gain, offset;
        bool lit;
        uint16_t led;
        // The floor of 8 caps the factor. Gain 35 gives 79/44 ≈ 1.80, while gains 79 and 200 both
        // give 79/8 = 9.875.
        double factor;  // 79 / max(79 - gain, 8)
    } cases[] = {
        {0, 0, false, 0, 1.0},
        {0, 16, false, 0, 1.0},
        {35, 16, false, 0, 79.0 / 44},
        {79, 0, false, 0, 79.0 / 8},
        {200, 0, false, 0, 79.0 / 8},
        {0, 0, true, 0, 1.0},  // lit without LED light
    };
    for (const Case& c : cases) {
        LightModel m = MakeLightModel(AnalogPageOf(c.gain, c.offset, c.led, c.led, c.led), quiet, 300, 100, false,
                                      c.lit);
        ASSERT_TRUE(m.active);
        for (uint32_t k : {0u, 50u, 99u}) {
            // At 300 dpi, pixel k is the 600-dpi pixel 2k. Each offset step adds 3.94 before the
            // gain factor, so offset 16 adds 63.04.
            const double want = (Pedestal(1, 2, k * 2) + 3.94 * c.offset) * c.factor;
            // Side 1, plane 2 is one arbitrary channel; the same law is checked at the first,
            // middle and last pixel.
            EXPECT_EQ(std::lround(want), LightSample(m, 1, 2, k, 0, EmptyPath))
                << (int)c.gain << " " << (int)c.offset << " " << k;
        }
    }
}

TEST(LightModel, LightAcrossTheEmptyPathAndOnASheet)
{
    ImagingState quiet;
    quiet.noiseOff = true;
    // Colour plane 0 (red, 1.2 per unit) at 300 dpi, 1000 units, 101 pixels.
    LightModel m = MakeLightModel(AnalogPageOf(0, 0, 1000, 0, 0), quiet, 300, 101, false, true);
    const uint32_t centre = 50, edge = 100;
    auto prnu = [](uint32_t side, uint32_t plane, uint32_t px) { return 1 + 0.04 * PixelDeviation(side, plane, px, 0); };
    // Red at 1000 units gives a signal of 1200. On the empty path the centre pixel gets 0.55 of
    // it, scaled by the pixel's response of 1 + 0.04 × deviation.
    EXPECT_EQ(std::lround(Pedestal(0, 0, 100) + prnu(0, 0, 100) * 0.55 * 1200),
              LightSample(m, 0, 0, centre, 0, EmptyPath));
    // The edge pixel gets an extra factor of 0.75. With a sheet path value of 0.5 in place of the
    // empty path, the factor becomes 0.9 × 0.5.
    EXPECT_EQ(std::lround(Pedestal(0, 0, 200) + prnu(0, 0, 200) * 0.55 * 0.75 * 1200),
              LightSample(m, 0, 0, edge, 0, EmptyPath));
    EXPECT_EQ(std::lround(Pedestal(0, 0, 200) + prnu(0, 0, 200) * 0.9 * 0.5 * 1200),
              LightSample(m, 0, 0, edge, 0, 0.5));
    EXPECT_EQ(Pedestal(0, 1, 100), LightSample(m, 0, 1, centre, 0, EmptyPath)) << "green plane: no green light";

    // Gray sums the three colours; above 300 dpi each gives half.
    LightModel g = MakeLightModel(AnalogPageOf(0, 0, 100, 100, 100), quiet, 600, 101, true, true);
    // In gray, 100 units on each colour sum to 310, and at 600 dpi only half of that counts. Pixel
    // 50 is already in 600-dpi units, so it is not doubled.
    EXPECT_EQ(std::lround(Pedestal(0, 0, 50) + prnu(0, 0, 50) * 0.55 * 0.5 * 310), LightSample(g, 0, 0, centre, 0, EmptyPath));

    // The signal stops at 3500, the output at 4095.
    LightModel bright = MakeLightModel(AnalogPageOf(0, 0, 8191, 8191, 8191), quiet, 300, 101, true, true);
    // All words at 8191 push the signal past its ceiling, so the sample equals the pedestal plus
    // 3500.
    EXPECT_EQ(std::lround(Pedestal(0, 0, 100) + 3500.0), LightSample(bright, 0, 0, centre, 0, 1.0));
    LightModel clipped = MakeLightModel(AnalogPageOf(60, 0, 8191, 8191, 8191), quiet, 300, 101, true, true);
    // A gain of 60 multiplies by 79/19 ≈ 4.16, which drives the sample above 4095, so it is
    // clamped there.
    EXPECT_EQ(4095, LightSample(clipped, 0, 0, centre, 0, 1.0));
}

TEST(LightModel, FaultsAndNoise)
{
    ImagingState faults;
    faults.noiseOff = true;
    faults.stuckLevel[0] = 0;
    faults.noLight[1] = true;
    LightModel m = MakeLightModel(AnalogPageOf(0, 10, 3000, 3000, 3000), faults, 300, 64, false, true);
    // A stuck level replaces the sample whatever the LEDs and offset are. A level of 0 reads as a
    // disconnected side.
    EXPECT_EQ(0, LightSample(m, 0, 0, 10, 0, EmptyPath)) << "disconnected";
    // On the unlit side only the pedestal plus the offset term remains: 3.94 × 10 = 39.4.
    EXPECT_EQ(std::lround(Pedestal(1, 0, 20) + 39.4), LightSample(m, 1, 0, 10, 0, EmptyPath)) << "no light";
    faults.stuckLevel[0] = 4000;
    m = MakeLightModel(AnalogPageOf(0, 10, 3000, 3000, 3000), faults, 300, 64, false, true);
    EXPECT_EQ(4000, LightSample(m, 0, 0, 10, 0, EmptyPath));

    ImagingState noisy;
    // Noise is on by default, with the LEDs off and lit set to false.
    LightModel n = MakeLightModel(AnalogPageOf(0, 10, 0, 0, 0), noisy, 300, 64, false, false);
    std::set<int> seen;
    for (uint32_t line = 0; line < 200; ++line) {
        // Across 200 lines the noise must stay within ±2 of the noiseless dark level, and all five
        // values from -2 to 2 must occur.
        const int d = (int)LightSample(n, 0, 0, 7, line, EmptyPath) - (int)std::lround(Pedestal(0, 0, 14) + 39.4);
        EXPECT_LE(std::abs(d), 2);
        seen.insert(d);
    }
    EXPECT_EQ(5u, seen.size()) << "every value of -2..2 appears";
}

TEST(LightModel, StateRoundTrips)
{
    ImagingState s;
    s.noiseOff = true;
    s.stuckLevel[1] = 4000;
    s.noLight[0] = true;
    s.pageSerial = 77;
    ScannerState st;
    st.device.imaging = s;
    ScannerState back;
    ASSERT_TRUE(DeserializeState(SerializeState(st), &back));
    EXPECT_TRUE(back.device.imaging.noiseOff);
    // The side that was never set comes back as -1, the level that the adjustment tests pass to
    // release a stuck side.
    EXPECT_EQ(-1, back.device.imaging.stuckLevel[0]);
    EXPECT_EQ(4000, back.device.imaging.stuckLevel[1]);
    EXPECT_TRUE(back.device.imaging.noLight[0]);
    EXPECT_FALSE(back.device.imaging.noLight[1]);
    EXPECT_EQ(77u, back.device.imaging.pageSerial);
}

TEST(LightModel, WindowExposureRoundTripsAndNamesOnlyTheLitSpecialWindows)
{
    // Only windows 0xFD and 0xFE have an exposure slot, 0 and 1. Every other window gives -1.
    EXPECT_EQ(0, ExposureIndex(0xFD));
    EXPECT_EQ(1, ExposureIndex(0xFE));
    for (int w : {0x00, 0x01, 0xFC, 0xFF})
        EXPECT_EQ(-1, ExposureIndex((uint8_t)w)) << w;
    ScannerState st;
    // Both exposure slots default to 100.
    EXPECT_EQ(100u, st.device.imaging.windowExposure[0]);
    EXPECT_EQ(100u, st.device.imaging.windowExposure[1]);
    st.device.imaging.windowExposure[1] = 175;
    ScannerState back;
    ASSERT_TRUE(DeserializeState(SerializeState(st), &back));
    EXPECT_EQ(100u, back.device.imaging.windowExposure[0]);
    EXPECT_EQ(175u, back.device.imaging.windowExposure[1]);
}

TEST(LightModel, BadPixelsGiveNoLightInTheirSideAndColourOnly)
{
    ImagingState s;
    s.noiseOff = true;
    // A bad-pixel count of 10 darkens the first ten pixels, 0..9, and the checks at 9 and 10 pin
    // that edge.
    s.badPixels[1][2] = 10;  // back blue
    const uint32_t pixels = 100;
    for (bool gray : {false, true}) {
        SCOPED_TRACE(gray ? "gray" : "colour");
        LightModel bad = MakeLightModel(AnalogPageOf(0, 0, 1000, 1000, 1000), s, 300, pixels, gray, true);
        LightModel good = MakeLightModel(AnalogPageOf(0, 0, 1000, 1000, 1000), ImagingState{true}, 300, pixels,
                                         gray, true);
        LightModel dark = MakeLightModel(AnalogPageOf(0, 0, 0, 0, 0), ImagingState{true}, 300, pixels, gray, true);
        for (uint32_t side : {0u, 1u}) {
            for (uint32_t plane : {0u, 1u, 2u}) {
                for (uint32_t k : {0u, 9u, 10u, 50u}) {
                    // In colour only the back blue plane is hit. In gray every plane of the back
                    // side is hit, because gray sums all three colours.
                    const bool hit = side == 1 && k < 10 && (gray || plane == 2);
                    const uint16_t v = LightSample(bad, side, plane, k, 0, EmptyPath);
                    if (!hit) {
                        EXPECT_EQ(LightSample(good, side, plane, k, 0, EmptyPath), v) << side << plane << k;
                    } else if (gray) {
                        // Red and green still light the pixel.
                        EXPECT_LT(v, LightSample(good, side, plane, k, 0, EmptyPath)) << k;
                        EXPECT_GT(v, LightSample(dark, side, plane, k, 0, EmptyPath)) << k;
                    } else {
                        EXPECT_EQ(LightSample(dark, side, plane, k, 0, EmptyPath), v) << k;
                    }
                }
            }
        }
    }
    ScannerState st;
    st.device.imaging = s;
    ScannerState back;
    ASSERT_TRUE(DeserializeState(SerializeState(st), &back));
    // The bad-pixel counts survive serialization per side and colour, and untouched entries stay
    // 0.
    EXPECT_EQ(10u, back.device.imaging.badPixels[1][2]);
    EXPECT_EQ(0u, back.device.imaging.badPixels[0][2]);
}

} // namespace
