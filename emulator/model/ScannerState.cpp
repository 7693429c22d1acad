/*
 * Turns the whole ScannerState into a flat byte stream and back, and adds helpers for planning
 * faults and departures, for presence and for identity. PutCore and GetCore write and read the
 * same fields in the same order behind a magic and version header, and any other header is
 * refused. The full form (SerializeState) carries flash pages and the log. The core form
 * (SerializeCore) leaves both out, and DeserializeCore carries them over from the state it
 * replaces. Every reader parses into a fresh state and replaces the output only when all of it
 * parsed and the stream ended exactly. ReplyArea keeps reply data sparsely as its non-zero bytes.
 */
#include "ScannerState.h"

#include <algorithm>
#include <cstring>
#include "ByteStream.h"
#include "DevicePages.h"
#include "UsbIds.h"

namespace txemu {

namespace {

const uint32_t StateMagic = 0x53584B54;  // "TKXS"
// GetCore refuses any stream whose version differs, so this has to change whenever the
// PutCore/GetCore field order changes.
const uint32_t StateVersion = 15;

// GetSense reads these five fields in the same order.
void PutSense(ByteWriter& w, const SenseData& s)
{
    w.U8(s.key);
    w.U8(s.asc);
    w.U8(s.ascq);
    w.U8(s.ili ? 1 : 0);
    w.U32(s.info);
}

SenseData GetSense(ByteReader& r)
{
    SenseData s;
    s.key = r.U8();
    s.asc = r.U8();
    s.ascq = r.U8();
    s.ili = r.U8() != 0;
    s.info = r.U32();
    return s;
}

}  // namespace

// GetLogRecord reads the fields in this exact order.
void PutLogRecord(ByteWriter& w, const LogRecord& e)
{
    w.U32((uint32_t)e.kind);
    w.U32(e.escapeCode);
    w.U32((uint32_t)e.form);
    w.U32(e.inputSize);
    w.U32(e.outputSize);
    w.U32(e.value);
    w.U32((uint32_t)e.result);
    w.U32(e.threadId);
    w.Bytes(e.cdb, sizeof e.cdb);
    w.U32(e.cdbLength);
    w.U32(e.mode);
    w.U32(e.dataLength);
    w.Blob(e.dataOut);
    // The reply area is stored sparsely: its length, the number of marks, then each mark's offset
    // and byte.
    w.U32(e.replyIn.length);
    w.U32((uint32_t)e.replyIn.marks.size());
    for (const auto& m : e.replyIn.marks) {
        w.U32(m.first);
        w.U8(m.second);
    }
    w.U8(e.good ? 1 : 0);
    PutSense(w, e.sense);
}

bool GetLogRecord(ByteReader& r, LogRecord* out)
{
    // The record is built locally, so *out is untouched on any failure.
    LogRecord e;
    e.kind = (LogKind)r.U32();
    e.escapeCode = r.U32();
    e.form = (RecordForm)r.U32();
    e.inputSize = r.U32();
    e.outputSize = r.U32();
    e.value = r.U32();
    e.result = (int32_t)r.U32();
    e.threadId = r.U32();
    std::vector<uint8_t> cdb = r.Blob();
    // The block must come back at exactly the record's fixed size.
    if (cdb.size() != sizeof e.cdb)
        return false;
    std::memcpy(e.cdb, cdb.data(), sizeof e.cdb);
    e.cdbLength = r.U32();
    e.mode = r.U32();
    e.dataLength = r.U32();
    e.dataOut = r.Blob();
    e.replyIn.length = r.U32();
    uint32_t marks = r.U32();
    // The mark count is capped before the loop, which bounds the work a damaged stream can cause.
    if (marks > MaxReplyMarks)
        return false;
    for (uint32_t i = 0; i < marks && r.Ok(); ++i) {
        uint32_t at = r.U32();
        uint8_t value = r.U8();
        // Every mark must lie inside the reply length, as ReplyArea::Of makes them.
        if (at >= e.replyIn.length)
            return false;
        e.replyIn.marks.emplace_back(at, value);
    }
    e.good = r.U8() != 0;
    e.sense = GetSense(r);
    // Reads are checked once here through r.Ok() rather than after each field.
    if (!r.Ok())
        return false;
    *out = std::move(e);
    return true;
}

namespace {

// withPages is handed to the flash section only. GetCore must read every field in this order.
void PutCore(ByteWriter& w, const ScannerState& st, bool withPages)
{
    w.U32(StateMagic);
    w.U32(StateVersion);
    const DeviceState& d = st.device;
    w.Text(d.identity.vendor);
    w.Text(d.identity.product);
    w.Text(d.identity.revision);
    w.U8(d.present ? 1 : 0);
    PutSense(w, d.pendingSense);
    w.U32(d.interfaceType);
    w.U32(d.usbCommandSequence);
    w.U32(d.deviceStatus);

    w.U32((uint32_t)st.faults.size());
    for (const InjectedFault& f : st.faults) {
        // A negative opcode (any command) goes through as its 32-bit pattern, and GetCore casts it
        // back through int32_t.
        w.U32((uint32_t)f.opcode);
        PutSense(w, f.sense);
        w.U32(f.count);
        w.U32(f.skip);
        w.U8(f.leave ? 1 : 0);
    }

    // Device pages.
    const PageState& pg = d.pages;
    w.Blob(pg.counter);
    w.Blob(pg.settings);
    w.Blob(pg.keyBuffer);
    w.Blob(std::vector<uint8_t>(pg.keyEvents.begin(), pg.keyEvents.end()));
    w.U8(pg.cardSlot);
    w.Blob(pg.doubleFeed);

    // Scanning.
    const ScanState& sc = d.scan;
    w.U32(sc.feederSheets);
    w.U8(sc.sheetInPath ? 1 : 0);
    // No count is written for the windows, so the reader relies on sc.windows having the same
    // number of entries.
    for (const std::vector<uint8_t>& window : sc.windows)
        w.Blob(window);
    w.U8(sc.active ? 1 : 0);
    w.U8(sc.special ? 1 : 0);
    w.U8(sc.sides);
    w.U8(sc.pageOpen ? 1 : 0);
    w.U32(sc.lineBytes);
    w.U32(sc.lines);
    // The 64-bit byte count is split into its low then high 32 bits.
    w.U32((uint32_t)sc.pageSent);
    w.U32((uint32_t)(sc.pageSent >> 32));
    w.U32(sc.pagesRead);
    PutScanPageState(w, sc.page);

    PutFlashState(w, d.flash, withPages);
    PutVendorState(w, d.vendor);

    // Identification, diagnosis and unit control.
    w.U32(d.diagnostics.hardwareError);
    w.U8(d.diagnostics.keyHeld ? 1 : 0);
    w.U32(d.diagnostics.measurementUnit);
    w.U8(d.diagnostics.reserved ? 1 : 0);
    w.U8(d.diagnostics.deviceInfoPage ? 1 : 0);
    PutImagingState(w, d.imaging);
    w.U8(d.pages.counterWriteDropped ? 1 : 0);
    w.U32(d.bus.vendorId);
    w.U32(d.bus.productId);
    w.Text(d.bus.localName);
    w.U8(d.bus.lowerCaseName ? 1 : 0);
    w.U32(d.bus.presenceChanges);
    w.U8(d.bus.scripted ? 1 : 0);
    w.U32((uint32_t)d.bus.listed.size());
    for (const ListedDevice& l : d.bus.listed) {
        w.Text(l.internalName);
        w.Text(l.localName);
        w.U8(l.createFails ? 1 : 0);
    }
    w.U32(d.bus.listings);
    w.U8(d.bus.interfaceTypeFails ? 1 : 0);
    w.U8(d.bus.lockFails ? 1 : 0);
    w.U32(d.scsiBus.supportInfo);
    w.U32((uint32_t)d.scsiBus.adapter);
    w.U32((uint32_t)d.scsiBus.target);
    w.U32(d.scsiBus.missingAdapters);
    w.U8(d.scsiBus.async ? 1 : 0);
    w.U8(d.silent ? 1 : 0);
    w.U32(d.bus.lockHolderPid);
    w.Text(d.bus.lockHolderProgram);
}

bool GetCore(ByteReader& r, ScannerState& st, bool withPages)
{
    // The version is read only when the magic matches.
    if (r.U32() != StateMagic || r.U32() != StateVersion)
        return false;
    DeviceState& d = st.device;
    d.identity.vendor = r.Text();
    d.identity.product = r.Text();
    d.identity.revision = r.Text();
    d.present = r.U8() != 0;
    d.pendingSense = GetSense(r);
    d.interfaceType = r.U32();
    d.usbCommandSequence = r.U32();
    d.deviceStatus = r.U32();

    uint32_t n = r.U32();
    // The loop stops once the reader fails; the failure surfaces in a later check.
    for (uint32_t i = 0; i < n && r.Ok(); ++i) {
        InjectedFault f;
        f.opcode = (int)(int32_t)r.U32();
        f.sense = GetSense(r);
        f.count = r.U32();
        f.skip = r.U32();
        f.leave = r.U8() != 0;
        st.faults.push_back(f);
    }

    // Device pages.
    PageState& pg = d.pages;
    pg.counter = r.Blob();
    pg.settings = r.Blob();
    pg.keyBuffer = r.Blob();
    std::vector<uint8_t> events = r.Blob();
    pg.keyEvents.assign(events.begin(), events.end());
    pg.cardSlot = r.U8();
    pg.doubleFeed = r.Blob();
    // Page buffers of the wrong size reject the whole stream.
    if (!PageSizesValid(pg))
        return false;

    // Scanning.
    ScanState& sc = d.scan;
    sc.feederSheets = r.U32();
    sc.sheetInPath = r.U8() != 0;
    for (std::vector<uint8_t>& window : sc.windows) {
        window = r.Blob();
        // An empty window means none was set; otherwise it must be exactly the SET WINDOW size
        // that MakePageLayout parses.
        if (!window.empty() && window.size() != sizeof TxCdb::SetWindowData)
            return false;
    }
    sc.active = r.U8() != 0;
    sc.special = r.U8() != 0;
    sc.sides = r.U8();
    sc.pageOpen = r.U8() != 0;
    sc.lineBytes = r.U32();
    sc.lines = r.U32();
    sc.pageSent = r.U32();
    sc.pageSent |= (uint64_t)r.U32() << 32;
    sc.pagesRead = r.U32();
    if (!GetScanPageState(r, &sc.page))
        return false;

    if (!GetFlashState(r, &d.flash, withPages))
        return false;
    if (!GetVendorState(r, &d.vendor))
        return false;

    // Identification, diagnosis and unit control.
    d.diagnostics.hardwareError = r.U32();
    d.diagnostics.keyHeld = r.U8() != 0;
    // Stored as 32 bits but kept as 16, so the upper bits are dropped.
    d.diagnostics.measurementUnit = (uint16_t)r.U32();
    d.diagnostics.reserved = r.U8() != 0;
    d.diagnostics.deviceInfoPage = r.U8() != 0;
    if (!GetImagingState(r, &d.imaging))
        return false;
    d.pages.counterWriteDropped = r.U8() != 0;
    d.bus.vendorId = (uint16_t)r.U32();
    d.bus.productId = (uint16_t)r.U32();
    d.bus.localName = r.Text();
    d.bus.lowerCaseName = r.U8() != 0;
    d.bus.presenceChanges = r.U32();
    d.bus.scripted = r.U8() != 0;
    const uint32_t listed = r.U32();
    // The listed-device count is capped before anything is allocated.
    if (listed > MaxListedDevices)
        return false;
    for (uint32_t i = 0; i < listed && r.Ok(); ++i) {
        ListedDevice l;
        l.internalName = r.Text();
        l.localName = r.Text();
        l.createFails = r.U8() != 0;
        d.bus.listed.push_back(std::move(l));
    }
    d.bus.listings = r.U32();
    d.bus.interfaceTypeFails = r.U8() != 0;
    d.bus.lockFails = r.U8() != 0;
    d.scsiBus.supportInfo = r.U32();
    d.scsiBus.adapter = (int32_t)r.U32();
    d.scsiBus.target = (int32_t)r.U32();
    d.scsiBus.missingAdapters = r.U32();
    d.scsiBus.async = r.U8() != 0;
    d.silent = r.U8() != 0;
    d.bus.lockHolderPid = r.U32();
    d.bus.lockHolderProgram = r.Text();
    // This final check covers every read after the last explicit one.
    return r.Ok();
}

}  // namespace

// Full form: the core with flash pages, then the log count and each record.
std::vector<uint8_t> SerializeState(const ScannerState& st)
{
    ByteWriter w;
    PutCore(w, st, true);
    w.U32((uint32_t)st.log.size());
    for (const LogRecord& e : st.log)
        PutLogRecord(w, e);
    return std::move(w.Result());
}

bool DeserializeState(const std::vector<uint8_t>& bytes, ScannerState* out)
{
    ByteReader r(bytes);
    ScannerState st;
    if (!GetCore(r, st, true))
        return false;
    // Each record is validated, and one bad record rejects the whole state.
    uint32_t n = r.U32();
    for (uint32_t i = 0; i < n && r.Ok(); ++i) {
        LogRecord e;
        if (!GetLogRecord(r, &e))
            return false;
        st.log.push_back(std::move(e));
    }
    // Trailing bytes make the stream invalid.
    if (!r.Ok() || !r.AtEnd())
        return false;
    *out = std::move(st);
    return true;
}

// Core form: no flash pages and no log.
std::vector<uint8_t> SerializeCore(const ScannerState& st)
{
    ByteWriter w;
    PutCore(w, st, false);
    return std::move(w.Result());
}

// *out is the state being replaced. Its flash pages, changed-page set, all-changed flag and log
// move into the parsed state, so a core load leaves them as they were. On failure *out is
// untouched.
bool DeserializeCore(const std::vector<uint8_t>& bytes, ScannerState* out)
{
    ByteReader r(bytes);
    ScannerState st;
    if (!GetCore(r, st, false) || !r.AtEnd())
        return false;
    FlashState& flash = st.device.flash;
    flash.flashPages.swap(out->device.flash.flashPages);
    flash.changedPages.swap(out->device.flash.changedPages);
    flash.allPagesChanged = out->device.flash.allPagesChanged;
    st.log.swap(out->log);
    *out = std::move(st);
    return true;
}

// The length is always kept. A null area gives no marks, so Bytes() returns all zeros.
ReplyArea ReplyArea::Of(const uint8_t* area, size_t length)
{
    ReplyArea a;
    a.length = (uint32_t)length;
    if (!area)
        return a;
    // Eight bytes at a time: most of an area is zero.
    size_t i = 0;
    // For example, with length 20 and only byte 9 set, bytes 0 to 7 are skipped as one zero word,
    // 8 to 15 are checked singly and give (9, 5), and 16 to 19 are checked singly. After
    // MaxReplyMarks marks, later non-zero bytes are not kept.
    while (i < length && a.marks.size() < MaxReplyMarks) {
        if (length - i >= 8) {
            uint64_t word;
            // memcpy reads the word without needing aligned storage.
            std::memcpy(&word, area + i, 8);
            if (word == 0) {
                i += 8;
                continue;
            }
        }
        size_t end = std::min(length, i + 8);
        for (; i < end && a.marks.size() < MaxReplyMarks; ++i)
            if (area[i])
                a.marks.emplace_back((uint32_t)i, area[i]);
    }
    return a;
}

std::vector<uint8_t> ReplyArea::Bytes() const
{
    // The area is rebuilt as zeros with the marks placed back, and marks beyond the length are
    // ignored.
    std::vector<uint8_t> v(length, 0);
    for (const auto& m : marks)
        if (m.first < length)
            v[m.first] = m.second;
    return v;
}

bool IsBootProgram(const DeviceIdentity& identity)
{
    // A boot program has a revision of the full inquiry length that ends in 'B'.
    return identity.revision.size() == InquiryData::RevisionLength && identity.revision.back() == 'B';
}

namespace {

// The planned target as the faults keep it: one flag and what it needs.
int FaultTarget(int opcode)
{
    // Only the first flag found keeps its bits, in the same order FaultMatches tests them. A
    // transfer-page or vendor-parameter target keeps 24 bits, a vendor or plain target keeps its
    // low byte, and a negative opcode becomes -1, which matches any command.
    if (opcode >= 0 && (opcode & TransferPageFaultFlag))
        return opcode & (TransferPageFaultFlag | 0xFFFFFF);
    if (opcode >= 0 && (opcode & VendorParameterFaultFlag))
        return opcode & (VendorParameterFaultFlag | 0xFFFFFF);
    return opcode < 0 ? -1 : (opcode & (VendorFaultFlag | 0xFF));
}

}  // namespace

void PlanLeave(ScannerState& state, int opcode, uint32_t after)
{
    // after counts matching commands. TakeLeave lowers skip on each one, and the device leaves
    // after the after-th; 0 plans nothing.
    if (after == 0)
        return;
    InjectedFault f;
    f.opcode = FaultTarget(opcode);
    f.skip = after;
    f.leave = true;
    state.faults.push_back(f);
}

void PlanFault(ScannerState& state, int opcode, uint8_t key, uint8_t asc, uint8_t ascq, uint32_t count,
               uint32_t skip)
{
    // A count of 0 plans nothing. Otherwise the first skip matching commands run normally and the
    // next count matching commands fail with this sense.
    if (count == 0)
        return;
    InjectedFault f;
    f.opcode = FaultTarget(opcode);
    f.sense.key = key;
    f.sense.asc = asc;
    f.sense.ascq = ascq;
    f.count = count;
    f.skip = skip;
    state.faults.push_back(f);
}

// A default bus carries the USB vendor and product IDs of this device.
BusState::BusState() : vendorId(UsbIds::VendorTarvo), productId(UsbIds::ProductTxK480II) {}

void SetPresence(DeviceState& device, bool present)
{
    // Only real transitions are counted, so setting the same presence again changes nothing.
    if (device.present != present)
        ++device.bus.presenceChanges;
    device.present = present;
}

bool SetIdentity(DeviceIdentity& identity, const char* vendor, const char* product, const char* revision)
{
    // Null or over-long fields are refused and leave the identity unchanged; a field exactly as
    // long as its inquiry field is accepted.
    if (!vendor || !product || !revision || strlen(vendor) > InquiryData::VendorLength ||
        strlen(product) > InquiryData::ProductLength || strlen(revision) > InquiryData::RevisionLength)
        return false;
    identity.vendor = vendor;
    identity.product = product;
    identity.revision = revision;
    return true;
}

}  // namespace txemu
