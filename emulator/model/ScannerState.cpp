#include "ScannerState.h"

#include <cstring>
#include "ByteStream.h"
#include "DevicePages.h"

namespace txemu {

namespace {

const uint32_t StateMagic = 0x53584B54;  // "TKXS"
const uint32_t StateVersion = 5;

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
    w.Blob(e.replyIn);
    w.U8(e.good ? 1 : 0);
    PutSense(w, e.sense);
}

bool GetLogRecord(ByteReader& r, LogRecord* out)
{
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
    if (cdb.size() != sizeof e.cdb)
        return false;
    std::memcpy(e.cdb, cdb.data(), sizeof e.cdb);
    e.cdbLength = r.U32();
    e.mode = r.U32();
    e.dataLength = r.U32();
    e.dataOut = r.Blob();
    e.replyIn = r.Blob();
    e.good = r.U8() != 0;
    e.sense = GetSense(r);
    if (!r.Ok())
        return false;
    *out = std::move(e);
    return true;
}

std::vector<uint8_t> SerializeState(const ScannerState& st)
{
    ByteWriter w;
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
        w.U32((uint32_t)f.opcode);
        PutSense(w, f.sense);
        w.U32(f.count);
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
    for (const std::vector<uint8_t>& window : sc.windows)
        w.Blob(window);
    w.U8(sc.active ? 1 : 0);
    w.U8(sc.special ? 1 : 0);
    w.U8(sc.sides);
    w.U8(sc.pageOpen ? 1 : 0);
    w.U32(sc.lineBytes);
    w.U32(sc.lines);
    w.U32((uint32_t)sc.pageSent);
    w.U32((uint32_t)(sc.pageSent >> 32));
    w.U32(sc.pagesRead);
    PutScanPageState(w, sc.page);

    PutFlashState(w, d.flash);
    PutVendorState(w, d.vendor);

    // Identification, diagnosis and unit control.
    w.U32(d.diagnostics.hardwareError);
    w.U8(d.diagnostics.keyHeld ? 1 : 0);
    w.U32(d.diagnostics.measurementUnit);
    w.U8(d.diagnostics.reserved ? 1 : 0);
    w.U8(d.diagnostics.deviceInfoPage ? 1 : 0);

    w.U32((uint32_t)st.log.size());
    for (const LogRecord& e : st.log)
        PutLogRecord(w, e);
    return std::move(w.Result());
}

bool DeserializeState(const std::vector<uint8_t>& bytes, ScannerState* out)
{
    ByteReader r(bytes);
    if (r.U32() != StateMagic || r.U32() != StateVersion)
        return false;
    ScannerState st;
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
    for (uint32_t i = 0; i < n && r.Ok(); ++i) {
        InjectedFault f;
        f.opcode = (int)(int32_t)r.U32();
        f.sense = GetSense(r);
        f.count = r.U32();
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
    if (!PageSizesValid(pg))
        return false;

    // Scanning.
    ScanState& sc = d.scan;
    sc.feederSheets = r.U32();
    sc.sheetInPath = r.U8() != 0;
    for (std::vector<uint8_t>& window : sc.windows) {
        window = r.Blob();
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

    if (!GetFlashState(r, &d.flash))
        return false;
    if (!GetVendorState(r, &d.vendor))
        return false;

    // Identification, diagnosis and unit control.
    d.diagnostics.hardwareError = r.U32();
    d.diagnostics.keyHeld = r.U8() != 0;
    d.diagnostics.measurementUnit = (uint16_t)r.U32();
    d.diagnostics.reserved = r.U8() != 0;
    d.diagnostics.deviceInfoPage = r.U8() != 0;

    n = r.U32();
    for (uint32_t i = 0; i < n && r.Ok(); ++i) {
        LogRecord e;
        if (!GetLogRecord(r, &e))
            return false;
        st.log.push_back(std::move(e));
    }
    if (!r.Ok() || !r.AtEnd())
        return false;
    *out = std::move(st);
    return true;
}

bool IsBootProgram(const DeviceIdentity& identity)
{
    return identity.revision.size() == InquiryData::RevisionLength && identity.revision.back() == 'B';
}

void PlanFault(ScannerState& state, int opcode, uint8_t key, uint8_t asc, uint8_t ascq, uint32_t count)
{
    if (count == 0)
        return;
    InjectedFault f;
    if (opcode >= 0 && (opcode & VendorParameterFaultFlag))
        f.opcode = opcode & (VendorParameterFaultFlag | 0xFFFFFF);
    else
        f.opcode = opcode < 0 ? -1 : (opcode & (VendorFaultFlag | 0xFF));
    f.sense.key = key;
    f.sense.asc = asc;
    f.sense.ascq = ascq;
    f.count = count;
    state.faults.push_back(f);
}

bool SetIdentity(DeviceIdentity& identity, const char* vendor, const char* product, const char* revision)
{
    if (!vendor || !product || !revision || strlen(vendor) > InquiryData::VendorLength ||
        strlen(product) > InquiryData::ProductLength || strlen(revision) > InquiryData::RevisionLength)
        return false;
    identity.vendor = vendor;
    identity.product = product;
    identity.revision = revision;
    return true;
}

}  // namespace txemu
