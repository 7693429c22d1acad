#pragma once
// What a scan delivers: the sheets in the feeder and the lines of a page,
// made line by line as they are read.
//
// Windows FD (adjustment line), FE (lit calibration) and FF (LEDs off) read
// without paper; windows 0 and 1 read the held sheet. A line is one plane
// line per sample (red, green, blue), each padded to 16 bits; in a duplex
// plane line even samples are the front, odd ones the back. 12-bit samples
// are packed two into three bytes, low byte first, in readout order (front
// readout pixel k is page column W-1-k, back readout pixel k is column k);
// 8-bit document data comes in page order. Sensor mode 32 is simplex: grey
// lines of consecutive pixels, colour lines of pixel triples green, blue,
// red from the line's start.
#include "LightModel.h"
#include "ScsiTypes.h"

#include <cstdint>
#include <vector>

namespace txemu {

enum : uint8_t {
    SheetDocument = 0,  // a dark backing around a grey ramp
    SheetPattern = 1,   // (x + 2y + 64s + 85p) mod 256 at column x, line y, side s, plane p
    SheetChart = 2,     // colour chart, both sides: see ChartSheetByte
    SheetRegistChart = 3,  // registration chart: a dark sheet, placed by the resist data
};
// A4 length in 1/1200 inch.
const uint32_t DefaultSheetLength = 14031;

struct Sheet {
    uint8_t kind = SheetDocument;
    uint32_t length = DefaultSheetLength;  // 1/1200 inch
};

const uint32_t NoReadFault = 0xFFFFFFFFu;

// The part of the scan state the page generator and its faults need.
struct ScanPageState {
    std::vector<Sheet> topSheets;      // fed first; the feeder's other sheets are documents
    Sheet held;                        // the sheet at the scan position
    uint8_t window = 0;                // window byte of the last SCAN
    bool shortPage = false;            // scan-mode page byte 10 bit 0x20 when SCAN came
    bool readoutPattern = false;       // every 12-bit read gives (7k + 1000p + 2000s + y) mod 4096
    uint64_t pageBytes = 0;            // bytes of the open page
    uint32_t pageLines = 0;            // lines of the open page
    uint32_t cutBytes = 0;             // the next page ends this many bytes early
    uint32_t failAtRead = NoReadFault; // image READ number m (from 0) of the next page fails
    SenseData failSense;
    uint32_t readsInPage = 0;          // image READs of the open page so far
    uint32_t lastPageBytes = 0;        // of the page that ended last (READ type 0x80)
    uint32_t lastPageLines = 0;
    int16_t registErrorH = 0;          // the unit's registration errors, 1/600 inch
    int16_t registErrorO = 0;
};

// Geometry and content of one page.
struct PageLayout {
    uint32_t pixels = 0;       // per side
    uint32_t sides = 1;
    uint32_t bits = 8;
    uint32_t samples = 1;      // 1 grey, 3 colour
    uint8_t sensorMode = 16;
    uint32_t lineBytes = 0;
    uint32_t planeBytes = 0;   // lineBytes / samples
    uint32_t lines = 0;        // lines of the page
    uint32_t windowLines = 0;  // lines of the window
    uint8_t window = 0;        // FD, FE, FF, or 0 for the sheet
    Sheet sheet;
    bool readoutPattern = false;
    uint32_t exposure = 100;   // percent: a special window's samples scaled, capped at full scale
    // 12-bit special windows and sheets come from the light model
    // while it is active; a sheet held at the scan position is what the
    // special windows see then.
    LightModel light;
    bool sheetHeld = false;
    // Registration chart: lines before the sheet and the sheet's lines.
    bool registPlaced = false;
    uint32_t registLead = 0;
    uint32_t registSheetLines = 0;
};

// Layout of a page of this window descriptor (the 52-byte SET WINDOW list).
PageLayout MakePageLayout(const std::vector<uint8_t>& window, uint32_t sides, uint8_t scanWindow, const Sheet& sheet,
                          bool shortPage, bool readoutPattern);

// Sample value of the special windows and of the readout pattern, before
// packing (12 bits).
uint16_t SpecialSample(uint8_t window, uint32_t side, uint32_t plane, uint32_t readout, uint32_t line);
uint16_t ReadoutPatternSample(uint32_t side, uint32_t plane, uint32_t readout, uint32_t line);
uint8_t PatternSheetByte(uint32_t column, uint32_t line, uint32_t side, uint32_t plane);
// The colour chart: the left third of the width red (200, 20, 20), the
// middle green (20, 200, 20), the right third blue (20, 20, 200), as planes
// red, green, blue.
uint8_t ChartSheetByte(uint32_t column, uint32_t width, uint32_t plane);
// The document sheet as the light model sees it: a dark backing around a
// grey ramp across the page's columns (0..255).
uint8_t DocumentSheetByte(uint32_t column, uint32_t line, uint32_t pixels, uint32_t lines);

// Bytes [offset, offset + n) of the page into out.
void MakePageBytes(const PageLayout& layout, uint64_t offset, uint32_t n, uint8_t* out);
// One whole line (layout.lineBytes bytes).
void MakePageLine(const PageLayout& layout, uint32_t line, uint8_t* out);

// 8-bit document levels of the registration placement.
enum : uint8_t { RegistEmptyPathLevel = 230, RegistWhiteSheetLevel = 240, RegistChartLevel = 20 };
// Places a registration chart on its page: the page starts (-b - H) x Y/600
// lines before the sheet's leading edge and, with the short-page flag, ends
// (a - O) x Y/600 lines after its trailing edge (each at least 0); (a, b)
// the stored resist pair, H and O the unit's errors, all in 1/600 inch.
void PlaceRegistSheet(PageLayout& layout, int resistA, int resistB, int errorH, int errorO, uint32_t yResolution,
                      bool shortPage);

}  // namespace txemu
