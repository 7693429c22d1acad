/*
 * Turns an analog page's gains, offsets and LED levels, plus the faults a test sets in
 * ImagingState, into 12-bit sensor samples. MakeLightModel builds the LightModel once per page,
 * and LightSample uses it for each pixel. Each sample gets a fixed deviation from PixelDeviation
 * and per-sample noise, both hashed from their coordinates through Mix, so equal inputs always
 * give equal values.
 */
#include "LightModel.h"

#include "DevicePages.h"

#include <algorithm>
#include <cmath>

namespace txemu {

namespace {

// Each step (add, xor-shift, multiply by an odd constant) is invertible, so distinct inputs give
// distinct, unrelated-looking outputs.
uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Counts per LED unit of red, green and blue at up to 300 dpi.
const double Efficiency[3] = {1.2, 1.0, 0.9};
const double SignalMax = 3500.0;
const double OffsetStep = 3.94;

// Uniform integer in [-2, 2] per page, line, side, plane and pixel.
int Noise(uint32_t serial, uint32_t side, uint32_t plane, uint32_t k, uint32_t line)
{
    // Including pageSerial makes the noise differ from page to page, yet it repeats for the same
    // page, line and pixel.
    uint64_t h = Mix(Mix(((uint64_t)serial << 32) | line) ^ ((uint64_t)(side * 4 + plane) << 32 | k));
    return (int)(h % 5) - 2;
}

}  // namespace

int ExposureIndex(uint8_t window)
{
    return window == 0xFD ? 0 : window == 0xFE ? 1 : -1;
}

LightModel MakeLightModel(const std::vector<uint8_t>& page, const ImagingState& imaging, uint32_t dpi,
                          uint32_t pixels, bool gray, bool lit)
{
    LightModel m;
    m.imaging = imaging;
    // A dpi of 0 becomes 300, which keeps LightSample's division by dpi defined.
    m.dpi = dpi ? dpi : 300;
    m.pixels = pixels;
    m.gray = gray;
    m.lit = lit;
    // A page too short to hold the settings leaves active false.
    if (page.size() < AnalogPage::Size)
        return m;
    const size_t gain[2] = {AnalogPage::FrontGain, AnalogPage::BackGain};
    const size_t offset[2] = {AnalogPage::FrontOffset, AnalogPage::BackOffset};
    const size_t led[2] = {AnalogPage::FrontLED, AnalogPage::BackLED};
    for (int s = 0; s < 2; ++s) {
        for (int p = 0; p < 3; ++p) {
            m.gain[s][p] = page[gain[s] + p];
            m.offset[s][p] = page[offset[s] + p];
            m.led[s][p] = (uint16_t)(page[led[s] + 2 * p] << 8 | page[led[s] + 2 * p + 1]);
        }
    }
    m.active = true;
    return m;
}

double PixelDeviation(uint32_t side, uint32_t plane, uint32_t pixel600, uint32_t which)
{
    uint64_t h = Mix(((uint64_t)which << 40) ^ ((uint64_t)side << 36) ^ ((uint64_t)plane << 32) ^ pixel600);
    // The top 53 bits scaled by 2/2^53 lie in [0, 2); subtracting 1 gives [-1, 1).
    return (double)(h >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

uint16_t LightSample(const LightModel& m, uint32_t side, uint32_t plane, uint32_t k, uint32_t line,
                     double reflectance)
{
    side = std::min<uint32_t>(side, 1);
    plane = std::min<uint32_t>(plane, 2);
    const int32_t stuck = m.imaging.stuckLevel[side];
    if (stuck >= 0)
        return (uint16_t)std::min<int32_t>(stuck, 4095);

    // A fixed 600 dpi grid keeps a spot's deviation the same at any resolution: k 10 is 600 dpi
    // pixel 20 at 300 dpi and pixel 5 at 1200 dpi.
    const uint32_t pixel600 = (uint32_t)((uint64_t)k * 600 / m.dpi);
    const double r = PixelDeviation(side, plane, pixel600, 0);
    const double rDark = PixelDeviation(side, plane, pixel600, 1);
    double signal = 0.0;
    const bool masked = m.imaging.sensorType[side] == 0 && k < MaskedEdgePixels;
    if (m.lit && !m.imaging.noLight[side] && !masked) {
        // u is 0 at the middle pixel and 1 at both ends, so the empty path's light falls from 0.55
        // in the middle to 0.4125 at the edges.
        const double u = m.pixels > 1 ? std::fabs(2.0 * k / (m.pixels - 1) - 1.0) : 0.0;
        const double intensity = reflectance < 0 ? 0.55 * (1.0 - 0.25 * u * u * u)
                                                 : (1.0 - 0.10 * u * u * u * u) * reflectance;
        const double scale = m.dpi > 300 ? 0.5 : 1.0;
        double light = 0.0;
        if (m.gray) {
            for (int c = 0; c < 3; ++c)
                if (k >= m.imaging.badPixels[side][c])
                    light += Efficiency[c] * scale * m.led[side][c];
        } else if (k >= m.imaging.badPixels[side][plane]) {
            light = Efficiency[plane] * scale * m.led[side][plane];
        }
        // A longer exposure collects more than the pixel's normal limit.
        signal = std::min(SignalMax, (1.0 + 0.04 * r) * intensity * light) * m.exposure;
    }
    const uint32_t para = m.gray ? 0 : plane;
    const double pedestal = 40.0 + std::round(3.0 * rDark);
    const int gain = m.gain[side][para];
    // Gain g multiplies by 79/(79-g), capped at 79/8 from g 71 up: gain 0 keeps the level, and
    // gain 39 gives 1.975 times. Each offset step adds 3.94 before the gain is applied.
    const double amplified =
        (pedestal + signal + OffsetStep * m.offset[side][para]) * 79.0 / std::max(79 - gain, 8);
    long v = std::lround(amplified);
    if (!m.imaging.noiseOff)
        v += Noise(m.imaging.pageSerial, side, plane, k, line);
    return (uint16_t)std::min<long>(4095, std::max<long>(0, v));
}

}  // namespace txemu
