/*
 * Models the scan sequence. SET WINDOW stores a window list under id 0 or 1, and SCAN checks the
 * chosen ids and arms device.scan. ReadImage opens a page on its first read, feeding a sheet if
 * none is held, then hands out the page's bytes block by block until a short block ends it. OBJECT
 * POSITION feeds or ejects a sheet, and ReadPageInfo reports the last finished page. A window must
 * be set before SCAN, and SCAN must come before any image read.
 */
#include "ScanCommands.h"

#include "DevicePages.h"
#include "PageCommands.h"
#include "ScanPages.h"

#include <algorithm>

namespace txemu {

namespace {

const size_t WindowListSize = sizeof TxCdb::SetWindowData;
const uint16_t DescriptorLength = 44;
const uint16_t MaxResolution = 1200;
const uint8_t CompositionGray = 2;
const uint8_t CompositionColor = 5;

ScsiResponse InvalidParameterField()
{
    return ScsiResponse::Check(sense::IllegalRequest, 0x26, 0x00);
}
ScsiResponse SequenceError()
{
    return ScsiResponse::Check(sense::IllegalRequest, 0x2C, 0x00);
}
ScsiResponse TooManyWindows()
{
    return ScsiResponse::Check(sense::IllegalRequest, 0x2C, 0x01);
}
// The pick roller found nothing to take.
ScsiResponse FeederEmpty(uint8_t key)
{
    return ScsiResponse::Check(key, 0x3A, 0x00);
}
const uint8_t MediumError = 3;
// Flag byte of scan-mode page 0x32 (byte 10 of the list as DEFINE sends it).
const size_t ScanModeFlagsByte = 10;
const uint8_t ShortPageFlag = 0x20;
// The adjustment line's window (scan code 509).
const uint8_t AdjustLineWindow = 0xFD;

// Layout of the page the scan reads now.
PageLayout CurrentLayout(const DeviceState& device)
{
    const ScanState& sc = device.scan;
    const std::vector<uint8_t>& window = sc.windows[sc.special ? 0 : (sc.page.window & 1)];
    PageLayout layout = MakePageLayout(window, sc.sides, sc.page.window, sc.page.held, sc.page.shortPage,
                                       sc.page.readoutPattern);
    // Only a full window list at 12 bits per sample gets the light physics; it reads as gray when
    // there is one sample per pixel, and window FF runs unlit.
    if (window.size() == WindowListSize && layout.bits == 12) {
        layout.light = MakeLightModel(device.vendor.Item(VendorItem::AdjustData), device.imaging,
                                          DevicePage::GetWord(window.data(), TxCdb::SwXResolution), layout.pixels,
                                          layout.samples == 1, sc.page.window != 0xFF);
        layout.sheetHeld = sc.sheetInPath;
        if (sc.page.window == AdjustLineWindow && device.imaging.brightWindowFactor > 1)
            layout.light.exposure = device.imaging.brightWindowFactor;
    }
    if (window.size() == WindowListSize) {
        const std::vector<uint8_t>& resist = device.vendor.Item(VendorItem::Resist);
        // The resist item's first two words are read as signed 16-bit values; an item under 4
        // bytes gives 0 for both.
        const int a = resist.size() >= 4 ? (int16_t)DevicePage::GetWord(resist.data(), 0) : 0;
        const int b = resist.size() >= 4 ? (int16_t)DevicePage::GetWord(resist.data(), 2) : 0;
        PlaceRegistSheet(layout, a, b, sc.page.registErrorH, sc.page.registErrorO,
                         DevicePage::GetWord(window.data(), TxCdb::SwYResolution), sc.page.shortPage);
    }
    return layout;
}

void PutUInt32BE(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[at + i] = (uint8_t)(x >> (24 - 8 * i));
}

bool IsSpecialWindow(uint8_t b)
{
    return b >= TxCdb::ScanWindowSpecialFirst;
}

void FeedOneSheet(DeviceState& device)
{
    ScanState& sc = device.scan;
    // Callers first check that feederSheets is above 0. When no top sheet is queued, the sheet fed
    // is held as a default Sheet.
    --sc.feederSheets;
    sc.sheetInPath = true;
    std::vector<Sheet>& top = sc.page.topSheets;
    sc.page.held = Sheet();
    if (!top.empty()) {
        sc.page.held = top.front();
        top.erase(top.begin());
    }
    FeedDocuments(device.pages, 1, false);
}

ScsiResponse SetWindow(DeviceState& device, const ScsiCommand& cmd)
{
    // The list length is the 24-bit field from CDB byte 6, and it must equal both the fixed list
    // size and the data sent.
    uint32_t length = DevicePage::GetUInt24(cmd.cdb, 6);
    if (length != WindowListSize || cmd.dataOutLength != length)
        return sense::ParameterListLength();
    const uint8_t* list = cmd.dataOut;
    uint8_t id = list[TxCdb::SwWindowId];
    uint16_t xres = DevicePage::GetWord(list, TxCdb::SwXResolution);
    uint16_t yres = DevicePage::GetWord(list, TxCdb::SwYResolution);
    uint8_t composition = list[TxCdb::SwImageComposition];
    uint8_t bits = list[TxCdb::SwBitsPerPixel];
    if (DevicePage::GetWord(list, TxCdb::SwDescriptorLength) != DescriptorLength || id > 1 || xres == 0 ||
        xres > MaxResolution || yres == 0 || yres > MaxResolution ||
        (composition != CompositionGray && composition != CompositionColor) || bits == 0 || bits > 16)
        return InvalidParameterField();
    device.scan.windows[id].assign(list, list + WindowListSize);
    return ScsiResponse::Good();
}

ScsiResponse Scan(DeviceState& device, const ScsiCommand& cmd)
{
    ScanState& sc = device.scan;
    // The CDB's length byte counts the window ids in the data out, one per side; 0 and counts
    // above 2 are refused.
    uint8_t count = cmd.cdb[TxCdb::ScanLength];
    if (count == 0)
        return sense::InvalidCdbField();
    if (count > 2)
        return TooManyWindows();
    if (cmd.dataOutLength != count)
        return sense::ParameterListLength();
    const uint8_t* ids = cmd.dataOut;
    bool special = IsSpecialWindow(ids[0]);
    // The ids must be all special or all normal, and a normal id must be 0 or 1 with its window
    // already set.
    for (uint8_t i = 0; i < count; ++i) {
        if (IsSpecialWindow(ids[i]) != special)
            return InvalidParameterField();
        if (!special && (ids[i] > 1 || sc.windows[ids[i]].empty()))
            return InvalidParameterField();
    }
    // A special read (reference, calibration) reads window 0 without paper.
    const std::vector<uint8_t>& window = sc.windows[special ? 0 : ids[0]];
    // Reached only for a special read whose window 0 was never set.
    if (window.empty())
        return SequenceError();
    // An empty feeder fails SCAN only when no sheet is already held; the sheet itself is fed on
    // the first image read.
    if (!special && !sc.sheetInPath && sc.feederSheets == 0)
        return FeederEmpty(MediumError);
    // Sensor mode 32 reads one side.
    if (count == 2 && window[TxCdb::SwSensorMode] == 32)
        return InvalidParameterField();
    const std::vector<uint8_t>& modePage = device.vendor.Item(VendorItem::ScanMode32);
    // Short-page mode comes from the scan-mode item's flag byte; an item too short to hold that
    // byte means off.
    sc.page.shortPage = modePage.size() > ScanModeFlagsByte && (modePage[ScanModeFlagsByte] & ShortPageFlag) != 0;
    sc.page.window = ids[0];
    sc.active = true;
    sc.special = special;
    sc.sides = count;
    // A new SCAN drops any open page and restarts the pages-read count that ReadPageInfo reports.
    sc.pageOpen = false;
    sc.pageSent = 0;
    sc.pagesRead = 0;
    WindowGeometry(window, count, &sc.lineBytes, &sc.lines);
    return ScsiResponse::Good();
}

ScsiResponse ObjectPosition(DeviceState& device, const ScsiCommand& cmd)
{
    ScanState& sc = device.scan;
    // Only the low three bits give the type. Types above feed are refused, and any other accepted
    // type changes nothing.
    uint8_t type = cmd.cdb[TxCdb::ObjectPositionType] & 7;
    if (type > TxCdb::ObjectPositionFeed)
        return sense::InvalidCdbField();
    if (type == TxCdb::ObjectPositionEject) {
        EjectHeldSheet(device);
    } else if (type == TxCdb::ObjectPositionFeed && !sc.sheetInPath) {
        if (sc.feederSheets == 0)
            return FeederEmpty(MediumError);
        FeedOneSheet(device);
    }
    return ScsiResponse::Good();
}

}  // namespace

void EjectHeldSheet(DeviceState& device)
{
    ScanState& sc = device.scan;
    // A sheet taken out mid-page ends the scan.
    if (sc.sheetInPath && sc.pageOpen && !sc.special) {
        sc.active = false;
        sc.pageOpen = false;
    }
    sc.sheetInPath = false;
}

void WindowGeometry(const std::vector<uint8_t>& window, unsigned sides, uint32_t* lineBytes, uint32_t* lines)
{
    *lineBytes = 0;
    *lines = 0;
    if (window.size() != WindowListSize)
        return;
    const uint8_t* w = window.data();
    // Width and length are in 1/1200 inch, so width 10200 at 300 dpi is 2550 pixels. Bits per line
    // over all sides round up to 16, then scale by the samples: one side, 12 bits and 2551 pixels
    // give 30612 bits, rounded to 30624, which is 3828 bytes in gray.
    uint64_t pixels = (uint64_t)DevicePage::GetDword(w, TxCdb::SwWidth) * DevicePage::GetWord(w, TxCdb::SwXResolution) / 1200;
    uint64_t count = (uint64_t)DevicePage::GetDword(w, TxCdb::SwLength) * DevicePage::GetWord(w, TxCdb::SwYResolution) / 1200;
    uint64_t samples = w[TxCdb::SwImageComposition] == CompositionColor ? 3 : 1;
    uint64_t bits = (uint64_t)sides * w[TxCdb::SwBitsPerPixel] * pixels;
    uint64_t bytes = samples * ((bits + 15) & ~(uint64_t)15) / 8;
    // A line or a page beyond 32 bits is no window a sheet can give.
    *lineBytes = (uint32_t)std::min<uint64_t>(bytes, 0xFFFFFFFFu);
    *lines = (uint32_t)std::min<uint64_t>(count, 0xFFFFFFFFu);
}

uint8_t ScanImageByte(uint32_t lineBytes, uint32_t lines, bool bDocument, uint64_t offset)
{
    if (lineBytes == 0)
        return 0;
    uint64_t line = offset / lineBytes;
    uint32_t col = (uint32_t)(offset % lineBytes);
    // Without a document, every line repeats 0xE0 to 0xEF by column.
    if (!bDocument)
        return (uint8_t)(0xE0 + (col & 0x0F));
    // A border of lineBytes/16 columns on each side and lines/32 lines at top and bottom reads
    // 0x18. Inside, the value ramps with the column: with lineBytes 160, columns 0 to 9 and 150 to
    // 159 are border, and column 80 gives 0x90.
    bool inside = col >= lineBytes / 16 && col < lineBytes - lineBytes / 16 && line >= lines / 32 &&
                  line < (uint64_t)lines - lines / 32;
    if (!inside)
        return 0x18;
    return (uint8_t)(0x40 + (uint64_t)col * 0xA0 / lineBytes);
}

ScsiResponse ReadImage(DeviceState& device, const ScsiCommand& cmd)
{
    ScanState& sc = device.scan;
    if (cmd.cdb[DevicePage::Transfer10::Qualifier] != 0)
        return sense::InvalidCdbField();
    uint32_t length = DevicePage::GetUInt24(cmd.cdb, DevicePage::Transfer10::Length);
    // An image read before SCAN, or after the scan ended, is a sequence error.
    if (!sc.active)
        return SequenceError();
    if (!sc.pageOpen) {
        // With the feeder empty, the scan ends and the sense key is illegal request, unlike the
        // medium error that SCAN and a feed give.
        if (!sc.special && !sc.sheetInPath) {
            if (sc.feederSheets == 0) {
                sc.active = false;
                return FeederEmpty(sense::IllegalRequest);
            }
            FeedOneSheet(device);
        }
        sc.pageOpen = true;
        sc.pageSent = 0;
        // Each opened page gets a new serial, so its noise differs from the last page's.
        ++device.imaging.pageSerial;
        PageLayout layout = CurrentLayout(device);
        uint64_t bytes = (uint64_t)layout.lineBytes * layout.lines;
        // A pending cut shortens only this page and is then used up: 10000 bytes with cutBytes
        // 1500 give 8500, and a cut larger than the page gives 0.
        sc.page.pageBytes = bytes - std::min<uint64_t>(bytes, sc.page.cutBytes);
        sc.page.pageLines = layout.lines;
        sc.page.cutBytes = 0;
        sc.page.readsInPage = 0;
    }
    // readsInPage counts from 0, so failAtRead 0 fails the first read. It is reset, so the fault
    // hits once.
    if (sc.page.failAtRead == sc.page.readsInPage) {
        // The device gives up on the page: the scan ends and the sheet is out.
        sc.page.failAtRead = NoReadFault;
        sc.active = false;
        sc.pageOpen = false;
        sc.sheetInPath = false;
        ScsiResponse failed;
        failed.good = false;
        failed.sense = sc.page.failSense;
        return failed;
    }
    ++sc.page.readsInPage;
    if (length == 0)
        return ScsiResponse::Good();

    uint64_t pageBytes = sc.page.pageBytes;
    uint32_t n = (uint32_t)std::min<uint64_t>(length, pageBytes - sc.pageSent);
    // Straight into the host's area where it has one: an image block is
    // the largest thing the device moves.
    ScsiResponse r;
    uint8_t* out = cmd.readArea && cmd.readLength >= n ? cmd.readArea : nullptr;
    if (out) {
        r.inPlace = n;
    } else {
        r.dataIn.resize(n);
        out = r.dataIn.data();
    }
    if (n)
        MakePageBytes(CurrentLayout(device), sc.pageSent, n, out);
    sc.pageSent += n;
    // A full block keeps the page open even when it holds the last byte. A 2048-byte page read in
    // 1024-byte blocks ends on a third read that moves 0 bytes with residue 1024; a 3000-byte page
    // ends on the third read with 952 bytes and residue 72.
    if (n == length)
        return r;

    // The page ends inside this block: what is there, then the residue.
    sc.pageOpen = false;
    ++sc.pagesRead;
    sc.page.lastPageBytes = (uint32_t)std::min<uint64_t>(pageBytes, 0xFFFFFFFFu);
    sc.page.lastPageLines = sc.page.pageLines;
    // A special read ends the scan after one page; a normal scan stays active, and its next read
    // feeds another sheet.
    if (sc.special)
        sc.active = false;
    else
        sc.sheetInPath = false;  // out on the stacker
    r.good = false;
    r.sense.ili = true;
    r.sense.info = length - n;
    return r;
}

ScsiResponse ReadPageInfo(DeviceState& device, const ScsiCommand& cmd)
{
    const ScanState& sc = device.scan;
    if (cmd.cdb[DevicePage::Transfer10::Qualifier] != 0)
        return sense::InvalidCdbField();
    uint32_t length = DevicePage::GetUInt24(cmd.cdb, DevicePage::Transfer10::Length);
    std::vector<uint8_t> info(PageInfoSize, 0);
    // Holds the last page's bytes, its lines and the pages read, each big-endian; the rest of the
    // info stays zero.
    PutUInt32BE(info, 0, sc.page.lastPageBytes);
    PutUInt32BE(info, 4, sc.page.lastPageLines);
    PutUInt32BE(info, 8, sc.pagesRead);
    // A shorter request gets a prefix; a longer one gets the whole info, with ILI set and the
    // missing byte count as residue.
    info.resize(std::min<uint32_t>(length, PageInfoSize));
    ScsiResponse r = ScsiResponse::Data(std::move(info));
    if (length > PageInfoSize) {
        r.good = false;
        r.sense.ili = true;
        r.sense.info = length - PageInfoSize;
    }
    return r;
}

void AddScanCommands(CommandTable& table)
{
    table.Add(TxCdb::Scan[0], {Scan, sizeof TxCdb::Scan, DataDirection::Out});
    table.Add(TxCdb::SetWindow[0], {SetWindow, sizeof TxCdb::SetWindow, DataDirection::Out});
    table.Add(TxCdb::ObjectPosition[0], {ObjectPosition, sizeof TxCdb::ObjectPosition, DataDirection::None});
}

}  // namespace txemu
