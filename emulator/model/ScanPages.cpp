/*
 * Builds page image bytes on demand from a PageLayout instead of storing pages. MakePageLayout
 * derives the geometry from a SET WINDOW descriptor and may cut the page to the sheet's length.
 * PlaceRegistSheet then adjusts that same layout for a registration chart, so it has to run after
 * MakePageLayout. MakePageBytes splits any byte range into lines, and MakePageLine builds each
 * line from registration levels, the ScanImageByte ramp, or per-sample values from SampleValue
 * packed by PutSample. For a sample, the readout pattern wins over the light model, which wins
 * over the special-window levels, which win over the sheet patterns.
 */
#include "ScanPages.h"

#include "CommandBlocks.h"
#include "DevicePages.h"
#include "ScanCommands.h"

#include <algorithm>
#include <cstring>

namespace txemu {

namespace {

// Sample i of a 12-bit run into the packed bytes.
void Pack12(uint8_t* out, uint32_t i, uint16_t v)
{
    // Two samples share three bytes, so sample i starts at byte (i/2)*3. For example, i=3 with
    // v=0xABC puts 0xC into the high nibble of out[4] and 0xAB into out[5].
    uint8_t* p = out + (size_t)(i / 2) * 3;
    // Only the sample's own nibble of the shared middle byte is rewritten, so the two samples of a
    // pair can be written in either order.
    if (i % 2 == 0) {
        p[0] = (uint8_t)v;
        p[1] = (uint8_t)((p[1] & 0xF0) | ((v >> 8) & 0x0F));
    } else {
        p[1] = (uint8_t)((p[1] & 0x0F) | ((v & 0x0F) << 4));
        p[2] = (uint8_t)(v >> 4);
    }
}

// Declared ahead so that SampleValue can wrap it.
uint16_t SampleValueAsLit(const PageLayout& L, uint32_t side, uint32_t plane, uint32_t column, uint32_t readout,
                          uint32_t line);

// Value of one sample of the page: side, plane, page column, line and the
// readout pixel that sees that column.
uint16_t SampleValue(const PageLayout& L, uint32_t side, uint32_t plane, uint32_t column, uint32_t readout,
                     uint32_t line)
{
    const uint16_t v = SampleValueAsLit(L, side, plane, column, readout, line);
    // Exposure scales only special-window samples and only when it is not 100; sheet windows pass
    // through unchanged.
    if (L.exposure == 100 || L.window < TxCdb::ScanWindowSpecialFirst)
        return v;
    const uint32_t full = L.bits == 12 ? 4095 : 255;
    // The product is taken in 64 bits and capped at full scale. For example, 12 bits with v=3400
    // and exposure 150 gives 5100, capped to 4095.
    return (uint16_t)std::min<uint64_t>(full, (uint64_t)v * L.exposure / 100);
}

uint16_t SampleValueAsLit(const PageLayout& L, uint32_t side, uint32_t plane, uint32_t column, uint32_t readout,
                     uint32_t line)
{
    const bool twelve = L.bits == 12;
    // The readout pattern and the light model apply only to 12-bit reads; 8-bit reads fall through
    // to the cases below.
    if (twelve && L.readoutPattern)
        return ReadoutPatternSample(side, plane, readout, line);
    if (twelve && L.light.active) {
        if (L.window >= TxCdb::ScanWindowSpecialFirst)
            return LightSample(L.light, side, plane, readout, line, L.sheetHeld ? WhiteSheetReflectance : EmptyPath);
        // Under the light model, any sheet kind other than SheetPattern is shaded as a document.
        const uint8_t shade = L.sheet.kind == SheetPattern ? PatternSheetByte(column, line, side, plane)
                                                           : DocumentSheetByte(column, line, L.pixels, L.windowLines);
        return LightSample(L.light, side, plane, readout, line, WhiteSheetReflectance * shade / 255.0);
    }
    if (L.window >= TxCdb::ScanWindowSpecialFirst) {
        uint16_t v = SpecialSample(L.window, side, plane, readout, line);
        // SpecialSample gives 12-bit levels, and 8-bit reads keep the top eight bits, so 3400
        // becomes 212.
        return twelve ? v : (uint16_t)(v >> 4);
    }
    // Any sheet kind other than SheetChart takes the pattern here.
    uint8_t v = L.sheet.kind == SheetChart ? ChartSheetByte(column, L.pixels, plane)
                                           : PatternSheetByte(column, line, side, plane);
    // Widening repeats the top nibble in the low bits, so 0 maps to 0 and 0xFF maps to 0xFFF.
    return twelve ? (uint16_t)(v << 4 | v >> 4) : v;
}

// i counts samples, not bytes. MakePageLine calls this only with 8 or 12 bits.
void PutSample(const PageLayout& L, uint8_t* run, uint32_t i, uint16_t v)
{
    if (L.bits == 12)
        Pack12(run, i, v);
    else
        run[i] = (uint8_t)v;
}

}  // namespace

uint16_t SpecialSample(uint8_t window, uint32_t side, uint32_t plane, uint32_t readout, uint32_t line)
{
    switch (window) {
    case 0xFD:  // adjustment line: the white reference as the lamps light it
        // Each level varies with plane, side and readout pixel. For example, plane 1, side 0 and
        // readout 70 give 2800+200+0+6 = 3006.
        return (uint16_t)(2800 + 200 * plane + 100 * side + readout % 64);
    case 0xFE:  // lit calibration
        return (uint16_t)(3400 + 150 * plane + 50 * side + readout % 32);
    default:    // LEDs off: the dark level
        // Every window other than FD and FE reads the dark level.
        return (uint16_t)(180 + 10 * plane + 20 * side + readout % 8);
    }
}

uint16_t ReadoutPatternSample(uint32_t side, uint32_t plane, uint32_t readout, uint32_t line)
{
    return (uint16_t)((7ull * readout + 1000ull * plane + 2000ull * side + line) % 4096);
}

uint8_t PatternSheetByte(uint32_t column, uint32_t line, uint32_t side, uint32_t plane)
{
    return (uint8_t)((column + 2ull * line + 64ull * side + 85ull * plane) % 256);
}

uint8_t ChartSheetByte(uint32_t column, uint32_t width, uint32_t plane)
{
    // column*3/width gives 0, 1 or 2 across the width, and only the plane with the same index
    // reads bright. For example, width 300 and column 150 give third 1, so plane 1 reads 200. A
    // width of 0 puts every column in third 0.
    const uint64_t third = width ? (uint64_t)column * 3 / width : 0;
    return third == plane ? 200 : 20;
}

uint8_t DocumentSheetByte(uint32_t column, uint32_t line, uint32_t pixels, uint32_t lines)
{
    // Margins are 1/16 of the width at each side and 1/32 of the lines at top and bottom. With
    // 1600 pixels, columns 100 to 1499 are inside.
    bool inside = column >= pixels / 16 && column < pixels - pixels / 16 && line >= lines / 32 &&
                  line < lines - lines / 32;
    if (!inside || pixels == 0)
        return 0x18;
    // The ramp runs from 0x40 toward 0xE0; column 100 of 1600 gives 0x40+10. The pixels==0 test
    // keeps the division from running on an empty width.
    return (uint8_t)(0x40 + (uint64_t)column * 0xA0 / pixels);
}

PageLayout MakePageLayout(const std::vector<uint8_t>& window, uint32_t sides, uint8_t scanWindow, const Sheet& sheet,
                          bool shortPage, bool readoutPattern)
{
    PageLayout L;
    // lineBytes and windowLines come from WindowGeometry even when the descriptor has the wrong
    // size; then pixels stays 0 and bits, samples and planeBytes keep their defaults.
    WindowGeometry(window, sides, &L.lineBytes, &L.windowLines);
    L.lines = L.windowLines;
    L.sides = sides;
    L.window = scanWindow;
    L.sheet = sheet;
    L.readoutPattern = readoutPattern;
    if (window.size() != sizeof TxCdb::SetWindowData)
        return L;
    const uint8_t* w = window.data();
    // Width is in 1/1200 inch, so pixels = width × X resolution / 1200. For example, 10200 at 300
    // dpi gives 2550 pixels.
    L.pixels = (uint32_t)((uint64_t)DevicePage::GetDword(w, TxCdb::SwWidth) *
                          DevicePage::GetWord(w, TxCdb::SwXResolution) / 1200);
    L.bits = w[TxCdb::SwBitsPerPixel];
    // Image composition 5 gives three samples per pixel, one plane run each.
    L.samples = w[TxCdb::SwImageComposition] == 5 ? 3 : 1;
    L.sensorMode = w[TxCdb::SwSensorMode];
    L.planeBytes = L.lineBytes / L.samples;
    // Only sheet windows are shortened. For example, DefaultSheetLength 14031 at 300 lines per
    // inch gives 3507 lines, and the result never exceeds the window's lines.
    if (shortPage && scanWindow < TxCdb::ScanWindowSpecialFirst) {
        uint64_t sheetLines = (uint64_t)sheet.length * DevicePage::GetWord(w, TxCdb::SwYResolution) / 1200;
        L.lines = (uint32_t)std::min<uint64_t>(L.lines, sheetLines);
    }
    return L;
}

void MakePageLine(const PageLayout& L, uint32_t y, uint8_t* out)
{
    // Zeroing first matters because Pack12 keeps the other nibble of each shared byte, and any
    // bytes past the last sample stay zero.
    std::memset(out, 0, L.lineBytes);
    const bool special = L.window >= TxCdb::ScanWindowSpecialFirst;
    if (L.registPlaced) {
        // The subtraction runs only once y >= registLead, so it cannot wrap.
        const bool onSheet = y >= L.registLead && y - L.registLead < L.registSheetLines;
        std::memset(out, onSheet ? RegistChartLevel : RegistEmptyPathLevel, L.lineBytes);
        return;
    }
    // Plain documents and sample widths the sensor does not deliver: the
    // ramp over the dark backing, byte by byte.
    if ((!special && L.sheet.kind == SheetDocument && !(L.bits == 12 && (L.readoutPattern || L.light.active))) ||
        (L.bits != 8 && L.bits != 12)) {
        for (uint32_t i = 0; i < L.lineBytes; ++i)
            out[i] = ScanImageByte(L.lineBytes, L.windowLines, !special, (uint64_t)y * L.lineBytes + i);
        return;
    }
    const uint32_t W = L.pixels;
    // 12-bit samples come in readout order and 8-bit samples come in page order.
    const bool readoutOrder = L.bits == 12;
    if (L.sensorMode == 32) {
        // One run from the line's start: pixels, or triples green, blue, red.
        static const uint32_t tripleOrder[3] = {1, 2, 0};
        for (uint32_t k = 0; k < W; ++k) {
            uint32_t column = readoutOrder ? W - 1 - k : k;
            if (L.samples == 1) {
                PutSample(L, out, k, SampleValue(L, 0, 0, column, k, y));
            } else {
                for (uint32_t j = 0; j < 3; ++j) {
                    uint32_t plane = readoutOrder ? tripleOrder[j] : j;
                    PutSample(L, out, 3 * k + j, SampleValue(L, 0, plane, column, k, y));
                }
            }
        }
        return;
    }
    // Planes follow one another at a stride of planeBytes; a duplex plane interleaves front and
    // back.
    for (uint32_t p = 0; p < L.samples; ++p) {
        uint8_t* run = out + (size_t)p * L.planeBytes;
        for (uint32_t s = 0; s < L.sides; ++s) {
            for (uint32_t i = 0; i < W; ++i) {
                // i: the readout pixel (12 bits) or the page column (8 bits).
                uint32_t column, readout;
                if (readoutOrder) {
                    readout = i;
                    // Only the front is reversed. With W=4 in 12 bits, front readout 0 is column 3
                    // and back readout 0 is column 0. In 8 bits the front's column i is seen by
                    // readout pixel W-1-i.
                    column = s == 0 ? W - 1 - i : i;
                } else {
                    column = i;
                    readout = s == 0 ? W - 1 - i : i;
                }
                // In duplex the front sample sits at index 2i and the back sample at 2i+1.
                uint32_t at = L.sides == 2 ? 2 * i + s : i;
                PutSample(L, run, at, SampleValue(L, s, p, column, readout, y));
            }
        }
    }
}

void PlaceRegistSheet(PageLayout& L, int a, int b, int h, int o, uint32_t yres, bool shortPage)
{
    // Placement applies only to 8-bit sheet windows holding a registration chart.
    if (L.window >= TxCdb::ScanWindowSpecialFirst || L.sheet.kind != SheetRegistChart || L.bits != 8)
        return;
    // The inputs are in 1/600 inch. For example, b=-30 and h=10 at 300 lines per inch give
    // (30-10)*300/600 = 10 lead lines.
    const uint64_t lead = (uint64_t)std::max(0, -b - h) * yres / 600;
    const uint64_t sheet = (uint64_t)L.sheet.length * yres / 1200;
    uint64_t lines = L.windowLines;
    // Without the short-page flag the page keeps the window's lines, even if MakePageLayout had
    // shortened it.
    if (shortPage)
        lines = std::min<uint64_t>(lines, lead + sheet + (uint64_t)std::max(0, a - o) * yres / 600);
    L.registPlaced = true;
    // The lead and the sheet are clamped into the page, so lines - registLead cannot wrap.
    L.registLead = (uint32_t)std::min<uint64_t>(lead, lines);
    L.registSheetLines = (uint32_t)std::min<uint64_t>(sheet, lines - L.registLead);
    L.lines = (uint32_t)lines;
}

void MakePageBytes(const PageLayout& L, uint64_t offset, uint32_t n, uint8_t* out)
{
    // A zero line length yields zero bytes and avoids dividing by zero.
    if (L.lineBytes == 0) {
        std::memset(out, 0, n);
        return;
    }
    std::vector<uint8_t> line(L.lineBytes);
    uint32_t done = 0;
    while (done < n) {
        uint64_t at = offset + done;
        uint32_t y = (uint32_t)(at / L.lineBytes);
        uint32_t col = (uint32_t)(at % L.lineBytes);
        uint32_t take = std::min<uint32_t>(n - done, L.lineBytes - col);
        if (col == 0 && take == L.lineBytes) {
            // Only a whole line that starts on a line boundary is built directly in the output.
            MakePageLine(L, y, out + done);
        } else {
            MakePageLine(L, y, line.data());
            std::memcpy(out + done, line.data() + col, take);
        }
        done += take;
    }
}

}  // namespace txemu
