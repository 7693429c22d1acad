// The scanner state's file round trip: a state with a distinct value in
// every field is written and read back whole, field by field. Each compare
// below asserts the size of its type, so a field added to a state type
// fails to build here until it is compared (and set in FullState), and
// then fails the round trip until the file keeps it.
#include "ScannerState.h"

#include "ByteStream.h"
#include "CommandBlocks.h"
#include "DevicePages.h"
#include "FlashCommands.h"
#include "LightModel.h"
#include "VendorCommands.h"

#include <gtest/gtest.h>

using namespace txemu;

namespace {

// Sizes of the x86_64 build the tests run: a new field changes them.
#define EXPECT_FIELDS_OF(T, size) \
    static_assert(sizeof(T) == (size), #T " has another field: compare it here and set it in FullState")

// Fills n bytes starting at first and stepping by 7 modulo 256; Run(3, 1) gives 1, 8, 15. Since 7
// and 256 share no factor, any 256 bytes in a row are all different, so shifted or swapped bytes
// show up.
std::vector<uint8_t> Run(size_t n, uint8_t first)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (uint8_t)(first + i * 7);
    return v;
}

// Each ExpectSame first asserts its type's size at compile time, so a new member breaks the build
// here before it can go uncompared.
void ExpectSame(const SenseData& a, const SenseData& b)
{
    EXPECT_FIELDS_OF(SenseData, 8);
    EXPECT_EQ(a.key, b.key);
    EXPECT_EQ(a.asc, b.asc);
    EXPECT_EQ(a.ascq, b.ascq);
    EXPECT_EQ(a.ili, b.ili);
    EXPECT_EQ(a.info, b.info);
}

void ExpectSame(const DeviceIdentity& a, const DeviceIdentity& b)
{
    EXPECT_FIELDS_OF(DeviceIdentity, 96);
    EXPECT_EQ(a.vendor, b.vendor);
    EXPECT_EQ(a.product, b.product);
    EXPECT_EQ(a.revision, b.revision);
}

void ExpectSame(const ListedDevice& a, const ListedDevice& b)
{
    EXPECT_FIELDS_OF(ListedDevice, 72);
    EXPECT_EQ(a.internalName, b.internalName);
    EXPECT_EQ(a.localName, b.localName);
    EXPECT_EQ(a.createFails, b.createFails);
}

void ExpectSame(const BusState& a, const BusState& b)
{
    EXPECT_FIELDS_OF(BusState, 128);
    EXPECT_EQ(a.vendorId, b.vendorId);
    EXPECT_EQ(a.productId, b.productId);
    EXPECT_EQ(a.localName, b.localName);
    EXPECT_EQ(a.lowerCaseName, b.lowerCaseName);
    EXPECT_EQ(a.presenceChanges, b.presenceChanges);
    EXPECT_EQ(a.scripted, b.scripted);
    // ASSERT returns from this helper on a size mismatch, so the loop never reads past the shorter
    // list.
    ASSERT_EQ(a.listed.size(), b.listed.size());
    for (size_t i = 0; i < a.listed.size(); ++i)
        ExpectSame(a.listed[i], b.listed[i]);
    EXPECT_EQ(a.listings, b.listings);
    EXPECT_EQ(a.interfaceTypeFails, b.interfaceTypeFails);
    EXPECT_EQ(a.lockFails, b.lockFails);
    EXPECT_EQ(a.lockHolderPid, b.lockHolderPid);
    EXPECT_EQ(a.lockHolderProgram, b.lockHolderProgram);
}

void ExpectSame(const ScsiBusState& a, const ScsiBusState& b)
{
    EXPECT_FIELDS_OF(ScsiBusState, 20);
    EXPECT_EQ(a.supportInfo, b.supportInfo);
    EXPECT_EQ(a.adapter, b.adapter);
    EXPECT_EQ(a.target, b.target);
    EXPECT_EQ(a.missingAdapters, b.missingAdapters);
    EXPECT_EQ(a.async, b.async);
}

void ExpectSame(const PageState& a, const PageState& b)
{
    EXPECT_FIELDS_OF(PageState, 192);
    EXPECT_EQ(a.counter, b.counter);
    EXPECT_EQ(a.settings, b.settings);
    EXPECT_EQ(a.keyBuffer, b.keyBuffer);
    EXPECT_EQ(a.keyEvents, b.keyEvents);
    EXPECT_EQ(a.cardSlot, b.cardSlot);
    EXPECT_EQ(a.doubleFeed, b.doubleFeed);
    EXPECT_EQ(a.counterWriteDropped, b.counterWriteDropped);
}

void ExpectSame(const Sheet& a, const Sheet& b)
{
    EXPECT_FIELDS_OF(Sheet, 8);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.length, b.length);
}

void ExpectSame(const ScanPageState& a, const ScanPageState& b)
{
    EXPECT_FIELDS_OF(ScanPageState, 88);
    ASSERT_EQ(a.topSheets.size(), b.topSheets.size());
    for (size_t i = 0; i < a.topSheets.size(); ++i)
        ExpectSame(a.topSheets[i], b.topSheets[i]);
    // held is a single Sheet, compared through the Sheet overload above.
    ExpectSame(a.held, b.held);
    EXPECT_EQ(a.window, b.window);
    EXPECT_EQ(a.shortPage, b.shortPage);
    EXPECT_EQ(a.readoutPattern, b.readoutPattern);
    EXPECT_EQ(a.pageBytes, b.pageBytes);
    EXPECT_EQ(a.pageLines, b.pageLines);
    EXPECT_EQ(a.cutBytes, b.cutBytes);
    EXPECT_EQ(a.failAtRead, b.failAtRead);
    // The file keeps the page fault's sense key, asc and ascq only.
    EXPECT_EQ(a.failSense.key, b.failSense.key);
    EXPECT_EQ(a.failSense.asc, b.failSense.asc);
    EXPECT_EQ(a.failSense.ascq, b.failSense.ascq);
    EXPECT_EQ(a.readsInPage, b.readsInPage);
    EXPECT_EQ(a.lastPageBytes, b.lastPageBytes);
    EXPECT_EQ(a.lastPageLines, b.lastPageLines);
    EXPECT_EQ(a.registErrorH, b.registErrorH);
    EXPECT_EQ(a.registErrorO, b.registErrorO);
}

void ExpectSame(const ScanState& a, const ScanState& b)
{
    EXPECT_FIELDS_OF(ScanState, 176);
    EXPECT_EQ(a.feederSheets, b.feederSheets);
    EXPECT_EQ(a.sheetInPath, b.sheetInPath);
    EXPECT_EQ(a.windows[0], b.windows[0]);
    EXPECT_EQ(a.windows[1], b.windows[1]);
    EXPECT_EQ(a.active, b.active);
    EXPECT_EQ(a.special, b.special);
    EXPECT_EQ(a.sides, b.sides);
    EXPECT_EQ(a.pageOpen, b.pageOpen);
    EXPECT_EQ(a.lineBytes, b.lineBytes);
    EXPECT_EQ(a.lines, b.lines);
    EXPECT_EQ(a.pageSent, b.pageSent);
    EXPECT_EQ(a.pagesRead, b.pagesRead);
    ExpectSame(a.page, b.page);
}

// changedPages and allPagesChanged are the store's bookkeeping, not kept.
void ExpectSame(const FlashState& a, const FlashState& b)
{
    EXPECT_FIELDS_OF(FlashState, 312);
    EXPECT_EQ(a.flashPages, b.flashPages);
    EXPECT_EQ(a.memoryPages, b.memoryPages);
    EXPECT_EQ(a.checksumSet, b.checksumSet);
    EXPECT_EQ(a.checksumFirst, b.checksumFirst);
    EXPECT_EQ(a.checksumLast, b.checksumLast);
    EXPECT_EQ(a.versions, b.versions);
    EXPECT_EQ(a.restartTimeMs, b.restartTimeMs);
    EXPECT_EQ(a.backAtMs, b.backAtMs);
    EXPECT_EQ(a.backInBoot, b.backInBoot);
    EXPECT_EQ(a.holdAway, b.holdAway);
    EXPECT_EQ(a.otherRevision, b.otherRevision);
    EXPECT_EQ(a.initializeCount, b.initializeCount);
    EXPECT_EQ(a.stuckAddress, b.stuckAddress);
    EXPECT_EQ(a.stuckMask, b.stuckMask);
    EXPECT_EQ(a.openSectors, b.openSectors);
}

void ExpectSame(const VendorState& a, const VendorState& b)
{
    EXPECT_FIELDS_OF(VendorState::Sequence, 32);
    // The size grows by 24 for each vendor item, so the assert follows VendorItemCount instead of
    // a fixed number.
    EXPECT_FIELDS_OF(VendorState, VendorItemCount * 24 + 24 + 8 + 48);
    for (size_t i = 0; i < VendorItemCount; ++i)
        EXPECT_EQ(a.items[i], b.items[i]) << "item " << i;
    EXPECT_EQ(a.adSequence, b.adSequence);
    EXPECT_EQ(a.adNext, b.adNext);
    ASSERT_EQ(a.sequences.size(), b.sequences.size());
    // Walks a's entries by name. The count check comes before at, so at never throws for a name b
    // lacks.
    for (const auto& entry : a.sequences) {
        SCOPED_TRACE(entry.first);
        ASSERT_EQ(1u, b.sequences.count(entry.first));
        const VendorState::Sequence& other = b.sequences.at(entry.first);
        EXPECT_EQ(entry.second.values, other.values);
        EXPECT_EQ(entry.second.size, other.size);
        EXPECT_EQ(entry.second.next, other.next);
    }
}

void ExpectSame(const DiagnosticState& a, const DiagnosticState& b)
{
    EXPECT_FIELDS_OF(DiagnosticState, 12);
    EXPECT_EQ(a.hardwareError, b.hardwareError);
    EXPECT_EQ(a.keyHeld, b.keyHeld);
    EXPECT_EQ(a.measurementUnit, b.measurementUnit);
    EXPECT_EQ(a.reserved, b.reserved);
    EXPECT_EQ(a.deviceInfoPage, b.deviceInfoPage);
}

void ExpectSame(const ImagingState& a, const ImagingState& b)
{
    EXPECT_FIELDS_OF(ImagingState, 60);
    EXPECT_EQ(a.noiseOff, b.noiseOff);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(a.stuckLevel[k], b.stuckLevel[k]);
        EXPECT_EQ(a.noLight[k], b.noLight[k]);
        EXPECT_EQ(a.sensorType[k], b.sensorType[k]);
        EXPECT_EQ(a.windowExposure[k], b.windowExposure[k]);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(a.badPixels[k][c], b.badPixels[k][c]);
    }
    EXPECT_EQ(a.pageSerial, b.pageSerial);
    EXPECT_EQ(a.brightWindowFactor, b.brightWindowFactor);
}

void ExpectSame(const DeviceState& a, const DeviceState& b)
{
    // 1904 is also the figure that the ScannerState size below builds on.
    EXPECT_FIELDS_OF(DeviceState, 1904);
    ExpectSame(a.identity, b.identity);
    EXPECT_EQ(a.present, b.present);
    ExpectSame(a.bus, b.bus);
    ExpectSame(a.scsiBus, b.scsiBus);
    ExpectSame(a.pendingSense, b.pendingSense);
    EXPECT_EQ(a.interfaceType, b.interfaceType);
    EXPECT_EQ(a.usbCommandSequence, b.usbCommandSequence);
    EXPECT_EQ(a.deviceStatus, b.deviceStatus);
    ExpectSame(a.pages, b.pages);
    ExpectSame(a.scan, b.scan);
    ExpectSame(a.flash, b.flash);
    ExpectSame(a.vendor, b.vendor);
    ExpectSame(a.diagnostics, b.diagnostics);
    ExpectSame(a.imaging, b.imaging);
    EXPECT_EQ(a.silent, b.silent);
}

void ExpectSame(const InjectedFault& a, const InjectedFault& b)
{
    EXPECT_FIELDS_OF(InjectedFault, 24);
    EXPECT_EQ(a.opcode, b.opcode);
    ExpectSame(a.sense, b.sense);
    EXPECT_EQ(a.count, b.count);
    EXPECT_EQ(a.skip, b.skip);
    EXPECT_EQ(a.leave, b.leave);
}

// storeMark is the file store's bookkeeping, not kept.
void ExpectSame(const LogRecord& a, const LogRecord& b)
{
    // ReplyArea is asserted here because each LogRecord holds one, and its length and marks are
    // compared below.
    EXPECT_FIELDS_OF(ReplyArea, 32);
    EXPECT_FIELDS_OF(LogRecord, 144);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.escapeCode, b.escapeCode);
    EXPECT_EQ(a.form, b.form);
    EXPECT_EQ(a.inputSize, b.inputSize);
    EXPECT_EQ(a.outputSize, b.outputSize);
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(a.result, b.result);
    EXPECT_EQ(a.threadId, b.threadId);
    // cdb is a plain array, compared byte for byte over its whole declared size, not just its
    // first cdbLength bytes.
    EXPECT_EQ(0, memcmp(a.cdb, b.cdb, sizeof a.cdb));
    EXPECT_EQ(a.cdbLength, b.cdbLength);
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.dataLength, b.dataLength);
    EXPECT_EQ(a.dataOut, b.dataOut);
    EXPECT_EQ(a.replyIn.length, b.replyIn.length);
    EXPECT_EQ(a.replyIn.marks, b.replyIn.marks);
    EXPECT_EQ(a.good, b.good);
    ExpectSame(a.sense, b.sense);
}

void ExpectSame(const ScannerState& a, const ScannerState& b)
{
    // 1904 is the DeviceState size asserted above; the remaining bytes cover the fault list and
    // the log.
    EXPECT_FIELDS_OF(ScannerState, 1904 + 24 + 80);
    ExpectSame(a.device, b.device);
    // The ASSERTs stop at a length mismatch rather than index past the end of either list.
    ASSERT_EQ(a.faults.size(), b.faults.size());
    for (size_t i = 0; i < a.faults.size(); ++i)
        ExpectSame(a.faults[i], b.faults[i]);
    ASSERT_EQ(a.log.size(), b.log.size());
    for (size_t i = 0; i < a.log.size(); ++i)
        ExpectSame(a.log[i], b.log[i]);
}

// Every field comes from one byte: Sense(0x40) gives key 0x40, asc 0x41, ascq 0x42, info
// 0x01020340, with ili set.
SenseData Sense(uint8_t first)
{
    SenseData s;
    s.key = first;
    s.asc = (uint8_t)(first + 1);
    s.ascq = (uint8_t)(first + 2);
    s.ili = true;
    s.info = 0x01020300u + first;
    return s;
}

// Every field depends on n, so Record(0) and Record(1) differ everywhere. Record(1) has escapeCode
// 101, result -501, a cdb starting at byte 2, and 6 data-out bytes starting at 10.
LogRecord Record(uint32_t n)
{
    LogRecord e;
    e.kind = LogKind::Lock;
    e.escapeCode = 100 + n;
    e.form = RecordForm::ByReference;
    e.inputSize = 200 + n;
    e.outputSize = 300 + n;
    e.value = 400 + n;
    // A negative result checks that the sign survives the file.
    e.result = -500 - (int32_t)n;
    e.threadId = 600 + n;
    std::vector<uint8_t> cdb = Run(sizeof e.cdb, (uint8_t)(n + 1));
    memcpy(e.cdb, cdb.data(), sizeof e.cdb);
    e.cdbLength = 10 + n;
    e.mode = 2;
    e.dataLength = 700 + n;
    e.dataOut = Run(5 + n, (uint8_t)(n + 9));
    e.replyIn.length = 64;
    // Both marks lie inside the 64-byte reply area; a mark at 64 would lie past it, as one refused
    // case below uses.
    e.replyIn.marks = {{3, 0x11}, {60, (uint8_t)(0x22 + n)}};
    e.good = false;
    e.sense = Sense((uint8_t)(0x30 + n));
    return e;
}

// Every field away from its default, no two alike where they could be
// swapped unnoticed.
ScannerState FullState()
{
    ScannerState st;
    DeviceState& d = st.device;
    d.identity = {"VENDOR1", "PRODUCT-22", "9.9B"};
    d.present = false;
    d.bus.vendorId = 0x1111;
    d.bus.productId = 0x2222;
    d.bus.localName = "local";
    d.bus.lowerCaseName = true;
    d.bus.presenceChanges = 33;
    d.bus.scripted = true;
    d.bus.listed = {{"internal-a", "local-a", true}, {"internal-b", "local-b", false}};
    d.bus.listings = 44;
    d.bus.interfaceTypeFails = true;
    d.bus.lockFails = true;
    d.bus.lockHolderPid = 55;
    d.bus.lockHolderProgram = "holder.exe";
    d.scsiBus.supportInfo = 0x0203;
    d.scsiBus.adapter = 1;
    // A negative target checks that the signed field keeps its sign.
    d.scsiBus.target = -6;
    d.scsiBus.missingAdapters = 0x5;
    d.scsiBus.async = false;
    d.pendingSense = Sense(0x40);
    d.interfaceType = 7;
    d.usbCommandSequence = 8;
    d.deviceStatus = 9;

    // The fixed-size pages take their sizes from the page types, each with its own start byte.
    PageState& pg = d.pages;
    pg.counter = Run(CounterPage::Size, 1);
    pg.settings = Run(DeviceSettingsPage::Size, 2);
    pg.keyBuffer = Run(KeyBuffer::Size, 3);
    pg.keyEvents = {0x01, 0x80, 0x04};
    pg.cardSlot = 0x5A;
    pg.doubleFeed = Run(DoubleFeedPage::Size, 4);
    pg.counterWriteDropped = true;

    ScanState& sc = d.scan;
    sc.feederSheets = 12;
    sc.sheetInPath = true;
    // Both window descriptors have the full descriptor size but different start bytes, so swapped
    // windows show up.
    sc.windows[0] = Run(sizeof TxCdb::SetWindowData, 5);
    sc.windows[1] = Run(sizeof TxCdb::SetWindowData, 6);
    sc.active = true;
    sc.special = true;
    sc.sides = 2;
    sc.pageOpen = true;
    sc.lineBytes = 13;
    sc.lines = 14;
    // The high and low halves differ, 0xF and 0x10, so a value cut to 32 bits would be caught.
    // pageBytes and backAtMs do the same.
    sc.pageSent = 0x0000000F00000010ull;
    sc.pagesRead = 17;
    ScanPageState& page = sc.page;
    page.topSheets = {{SheetPattern, 1000}, {SheetChart, 2000}};
    page.held = {SheetRegistChart, 3000};
    page.window = 0xFE;
    page.shortPage = true;
    page.readoutPattern = true;
    page.pageBytes = 0x0000001200000013ull;
    page.pageLines = 20;
    page.cutBytes = 21;
    page.failAtRead = 22;
    page.failSense.key = 3;
    page.failSense.asc = 0x23;
    page.failSense.ascq = 0x24;
    page.readsInPage = 25;
    page.lastPageBytes = 26;
    page.lastPageLines = 27;
    page.registErrorH = -28;
    page.registErrorO = 29;

    FlashState& f = d.flash;
    // Both flash addresses lie on page boundaries; an address 4 bytes past one is among the
    // refused cases below.
    f.flashPages = {{0x10000000, Run(FlashPageSize, 7)}, {0x10060000, Run(FlashPageSize, 8)}};
    f.memoryPages = {{0x100, Run(MemoryPageSize, 9)}};
    f.checksumSet = true;
    f.checksumFirst = 30;
    f.checksumLast = 31;
    f.versions = {{"Main", "1.23"}, {"Sub", "4.56"}, {"Boot", "7.89"}};
    f.restartTimeMs = 32;
    f.backAtMs = 0x0000002100000022ull;
    f.backInBoot = true;
    f.holdAway = true;
    f.otherRevision = "1.0B";
    f.initializeCount = 35;
    f.stuckAddress = 0x10000123;
    f.stuckMask = 0x36;
    // One sector has no ranges and one has two, so an empty inner list must round-trip as well.
    f.openSectors = {{0x10000000, {}}, {0x10020000, {{0, 0x400}, {0x800, 0xFFFF}}}};

    VendorState& v = d.vendor;
    // Each item keeps its own size and gets its own start byte, 0x40 plus its index.
    for (size_t i = 0; i < VendorItemCount; ++i)
        v.items[i] = Run(v.items[i].size(), (uint8_t)(0x40 + i));
    // Exactly two whole A/D readings; one extra byte makes them not whole, which a refused case
    // below relies on.
    v.adSequence = Run(2 * AdReadingSize, 0x70);
    v.adNext = 1;
    // Eight bytes of values at size 4 make two values, with next at 1. motorSpeed has six bytes at
    // size 2, three values, with next at 2.
    v.sequences["sensorStatus"] = {Run(8, 0x71), 4, 1};
    v.sequences["motorSpeed"] = {Run(6, 0x72), 2, 2};

    d.diagnostics.hardwareError = 0xE30;
    d.diagnostics.keyHeld = true;
    d.diagnostics.measurementUnit = 0x0102;
    d.diagnostics.reserved = true;
    d.diagnostics.deviceInfoPage = false;

    ImagingState& im = d.imaging;
    im.noiseOff = true;
    im.stuckLevel[0] = 37;
    // stuckLevel, noLight and sensorType each have zero or false on one side and a set value on
    // the other, so swapped sides are caught.
    im.stuckLevel[1] = 0;
    im.noLight[0] = false;
    im.noLight[1] = true;
    im.pageSerial = 38;
    im.sensorType[0] = 0;
    im.sensorType[1] = 39;
    for (int k = 0; k < 2; ++k)
        for (int c = 0; c < 3; ++c)
            im.badPixels[k][c] = 40 + 3 * k + c;
    im.brightWindowFactor = 47;
    im.windowExposure[0] = 48;
    im.windowExposure[1] = 49;
    d.silent = true;

    // Two faults of different shapes. One has count 0 and leave set; the other has a negative
    // opcode, its own sense data, a count and a skip.
    InjectedFault leave;
    leave.opcode = 0x20000000 | 0x288C01;
    leave.count = 0;
    leave.skip = 50;
    leave.leave = true;
    InjectedFault fault;
    fault.opcode = -1;
    fault.sense = Sense(0x51);
    fault.count = 52;
    fault.skip = 53;
    st.faults = {leave, fault};

    st.log = {Record(0), Record(1)};
    return st;
}

}  // namespace

TEST(StateFormat, AStateWithEveryFieldSetReadsBackFieldForField)
{
    const ScannerState st = FullState();
    ScannerState back;
    // ASSERT, so no fields are compared after a failed read.
    ASSERT_TRUE(DeserializeState(SerializeState(st), &back));
    ExpectSame(st, back);
}

// The store's split: the core without the flash pages and the log, the log
// record by record; read back into a state that keeps its own flash pages
// and log, the two together are the whole state again.
TEST(StateFormat, TheCoreAndTheLogRecordsReadBackIntoTheStoresState)
{
    const ScannerState st = FullState();
    ScannerState back;
    // The core leaves flash pages out, so back is given them beforehand, as the store's own state
    // would hold them.
    back.device.flash.flashPages = st.device.flash.flashPages;
    ASSERT_TRUE(DeserializeCore(SerializeCore(st), &back));
    for (const LogRecord& e : st.log) {
        ByteWriter w;
        PutLogRecord(w, e);
        ByteReader r(w.Result());
        LogRecord read;
        ASSERT_TRUE(GetLogRecord(r, &read));
        // Each record must use exactly its own bytes, or records stored one after another would be
        // misread.
        EXPECT_TRUE(r.AtEnd());
        back.log.push_back(read);
    }
    ExpectSame(st, back);
}

// What the reader refuses, the state keeps as it was: bytes cut short
// anywhere, and each rule a field's bytes must meet.
TEST(StateFormat, BytesThatCannotBeLeaveTheStateUntouched)
{
    const ScannerState st = FullState();
    const std::vector<uint8_t> whole = SerializeState(st);
    // Cuts at the start, seven bytes in, at a third, at a half, and one byte short of the end.
    for (size_t cut : {(size_t)0, (size_t)7, whole.size() / 3, whole.size() / 2, whole.size() - 1}) {
        ScannerState kept;
        kept.device.scan.feederSheets = 3;
        // The cast gives the iterator offset a signed type.
        EXPECT_FALSE(DeserializeState(std::vector<uint8_t>(whole.begin(), whole.begin() + (long)cut), &kept))
            << cut;
        // A feeder count still at 3 shows the failed read wrote nothing into kept.
        EXPECT_EQ(3u, kept.device.scan.feederSheets) << cut;
    }
    struct Case {
        const char* what;
        void (*spoil)(ScannerState&);
    } cases[] = {
        {"a counter page of another size", [](ScannerState& s) { s.device.pages.counter.resize(12); }},
        {"a window descriptor of another size", [](ScannerState& s) { s.device.scan.windows[1].resize(3); }},
        {"a flash page of another size", [](ScannerState& s) { s.device.flash.flashPages[0x10000000].resize(9); }},
        {"a flash page off its boundary",
         [](ScannerState& s) { s.device.flash.flashPages[0x10000004] = std::vector<uint8_t>(FlashPageSize); }},
        {"a memory page of another size", [](ScannerState& s) { s.device.flash.memoryPages[0x100].resize(1); }},
        {"a vendor item of another size", [](ScannerState& s) { s.device.vendor.items[3].push_back(0); }},
        {"A/D readings not whole", [](ScannerState& s) { s.device.vendor.adSequence.push_back(0); }},
        {"a sequence of values not whole", [](ScannerState& s) { s.device.vendor.sequences["motorSpeed"].size = 4; }},
        {"a sequence of empty values", [](ScannerState& s) { s.device.vendor.sequences["motorSpeed"].size = 0; }},
        {"too many listed devices",
         [](ScannerState& s) { s.device.bus.listed.resize(MaxListedDevices + 1); }},
        {"a reply mark past its area", [](ScannerState& s) { s.log[1].replyIn.marks.push_back({64, 1}); }},
        {"too many reply marks",
         [](ScannerState& s) { s.log[0].replyIn.marks.assign(MaxReplyMarks + 1, {0, 1}); }},
    };
    // Each case breaks one rule in an otherwise full state. Its serialized bytes must be refused,
    // and kept must stay as it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScannerState spoilt = FullState();
        c.spoil(spoilt);
        ScannerState kept;
        kept.device.scan.feederSheets = 3;
        EXPECT_FALSE(DeserializeState(SerializeState(spoilt), &kept));
        EXPECT_EQ(3u, kept.device.scan.feederSheets);
    }
}
