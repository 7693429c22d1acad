#pragma once
// The imaging physics of the sensors: LED light on the empty path or a
// held sheet, the sensor's pixel response and the analog front end with the
// gains, offsets and LED levels of the last analog page (E1) received.
#include <cstdint>
#include <vector>

namespace txemu {

// What tests change in the physics, and the page count the noise follows.
struct ImagingState {
    bool noiseOff = false;              // no sample noise
    int32_t stuckLevel[2] = {-1, -1};   // a side's output fixed at this level (0: disconnected); -1: working
    bool noLight[2] = {false, false};   // a side whose LEDs give no light
    uint32_t pageSerial = 0;            // pages opened so far
    // A side's physical sensor type: type 0 has readout pixels 0 to 8
    // masked from the light, type 2 none.
    uint8_t sensorType[2] = {2, 2};
    uint32_t badPixels[2][3] = {};      // per side and colour: the first this many readout pixels give no light
    // Two faults of the special windows. The adjustment line's window FD
    // exposing this many times longer: more light on the sensor, the dark
    // pedestal as it was (0 as 1).
    uint32_t brightWindowFactor = 1;
    // FD or FE read in percent of their samples, capped at full scale: the
    // whole reading brighter (a lamp driven too hard).
    uint32_t windowExposure[2] = {100, 100};
};
// Index into windowExposure of a special window byte, or -1.
int ExposureIndex(uint8_t window);
// The readout pixels a type-0 sensor keeps dark.
const uint32_t MaskedEdgePixels = 9;

// The physics for one page.
struct LightModel {
    bool active = false;                // false: the fixed test levels of the special windows
    uint8_t gain[2][3] = {};            // side, Para 1..3
    uint8_t offset[2][3] = {};
    uint16_t led[2][3] = {};            // side, red, green, blue
    uint32_t dpi = 300;
    uint32_t pixels = 0;                // readout pixels per side
    bool gray = false;
    bool lit = true;                    // false: window FF, LEDs off
    double exposure = 1.0;              // the sensor's signal times this (a faulty exposure)
    ImagingState imaging;
};

// The model of a page of this window and analog page (40 bytes).
LightModel MakeLightModel(const std::vector<uint8_t>& analogPage, const ImagingState& imaging, uint32_t dpi,
                          uint32_t pixels, bool gray, bool lit);

// Reflectance of a white sheet held at the scan position.
const double WhiteSheetReflectance = 0.95;
const double EmptyPath = -1.0;

// The 12-bit sample of readout pixel k of a side and plane (0 in gray) on
// line y; reflectance EmptyPath for a read without paper.
uint16_t LightSample(const LightModel& m, uint32_t side, uint32_t plane, uint32_t k, uint32_t line,
                     double reflectance);

// The pixel's fixed deviation in [-1, 1] per side, plane and 600 dpi pixel
// (which 0 for the response, 1 for the dark level).
double PixelDeviation(uint32_t side, uint32_t plane, uint32_t pixel600, uint32_t which);

}  // namespace txemu
