// The scanner state's bytes: one Serialize per type, run by the writer to
// put the state and by the reader to take it back, so that each field's
// place in the file is written once. A reader that meets bytes that cannot
// be fails and the state is left as it was. A change of the layout changes
// StateVersion: a file of another version is not read, and the store makes a
// fresh scanner instead.
#include "ScannerState.h"

#include "ByteStream.h"
#include "DevicePages.h"
#include "FlashCommands.h"
#include "LightModel.h"
#include "VendorCommands.h"

#include <cstring>
#include <limits>
#include <utility>

namespace txemu {

namespace {

const uint32_t StateMagic = 0x53584B54;  // "TKXS"
const uint32_t StateVersion = 16;
// Count limit for containers that the format does not cap.
const uint32_t NoLimit = std::numeric_limits<uint32_t>::max();
// Sheets a test may queue at the top of the feeder.
const uint32_t MaxTopSheets = 1000000;

// The elements of a sequence container, each through `each`.
template <class A, class C, class F>
void Each(A& a, C& c, uint32_t limit, F each)
{
    // On write n is the container's size; on read it is the stored count, which Count checks
    // against limit. Reading appends and stops once the archive has failed, so a bogus large count
    // stops costing work when the bytes run out. The container is expected to start empty, as in
    // the fresh states the readers build.
    const uint32_t n = a.Count(c, limit);
    if (A::Reading) {
        for (uint32_t i = 0; i < n && a.Ok(); ++i) {
            typename C::value_type e{};
            each(e);
            c.push_back(std::move(e));
        }
    } else {
        for (auto& e : c)
            each(e);
    }
}

// The entries of a map, each key and value through `each`.
template <class A, class M, class F>
void EachEntry(A& a, M& m, uint32_t limit, F each)
{
    const uint32_t n = a.Count(m, limit);
    if (A::Reading) {
        for (uint32_t i = 0; i < n && a.Ok(); ++i) {
            typename M::key_type key{};
            typename M::mapped_type value{};
            each(key, value);
            // A key met twice keeps the value read last.
            m[key] = std::move(value);
        }
    } else {
        for (auto& entry : m) {
            // Map keys are const, so each gets a copy; whatever it does to the key on write is not
            // kept.
            typename M::key_type key = entry.first;
            each(key, entry.second);
        }
    }
}

template <class A>
void Serialize(A& a, SenseData& s)
{
    a.U8(s.key);
    a.U8(s.asc);
    a.U8(s.ascq);
    a.U8(s.ili);
    a.U32(s.info);
}

template <class A>
void Serialize(A& a, DeviceIdentity& id)
{
    a.Text(id.vendor);
    a.Text(id.product);
    a.Text(id.revision);
}

template <class A>
void Serialize(A& a, InjectedFault& f)
{
    a.U32(f.opcode);
    Serialize(a, f.sense);
    a.U32(f.count);
    a.U32(f.skip);
    a.U8(f.leave);
}

template <class A>
void Serialize(A& a, PageState& pg)
{
    a.Blob(pg.counter);
    a.Blob(pg.settings);
    a.Blob(pg.keyBuffer);
    // keyEvents goes through a vector so that Blob can carry it; only a reader copies the result
    // back.
    std::vector<uint8_t> events(pg.keyEvents.begin(), pg.keyEvents.end());
    a.Blob(events);
    if (A::Reading)
        pg.keyEvents.assign(events.begin(), events.end());
    a.U8(pg.cardSlot);
    a.Blob(pg.doubleFeed);
    // A page state whose buffer sizes PageSizesValid refuses fails the archive.
    a.Check(PageSizesValid(pg));
}

template <class A>
void Serialize(A& a, Sheet& s)
{
    a.U8(s.kind);
    a.U32(s.length);
}

template <class A>
void Serialize(A& a, ScanPageState& s)
{
    // The sheet queue is counted against MaxTopSheets.
    Each(a, s.topSheets, MaxTopSheets, [&](Sheet& sheet) { Serialize(a, sheet); });
    Serialize(a, s.held);
    a.U8(s.window);
    a.U8(s.shortPage);
    a.U8(s.readoutPattern);
    a.U64(s.pageBytes);
    a.U32(s.pageLines);
    a.U32(s.cutBytes);
    a.U32(s.failAtRead);
    // Only key, asc and ascq of failSense are kept; ili and info come back at their defaults.
    a.U8(s.failSense.key);
    a.U8(s.failSense.asc);
    a.U8(s.failSense.ascq);
    a.U32(s.readsInPage);
    a.U32(s.lastPageBytes);
    a.U32(s.lastPageLines);
    a.U32(s.registErrorH);
    a.U32(s.registErrorO);
}

template <class A>
void Serialize(A& a, ScanState& sc)
{
    a.U32(sc.feederSheets);
    a.U8(sc.sheetInPath);
    for (std::vector<uint8_t>& window : sc.windows) {
        a.Blob(window);
        // Each window is either empty or exactly sizeof TxCdb::SetWindowData bytes.
        a.Check(window.empty() || window.size() == sizeof TxCdb::SetWindowData);
    }
    a.U8(sc.active);
    a.U8(sc.special);
    a.U8(sc.sides);
    a.U8(sc.pageOpen);
    a.U32(sc.lineBytes);
    a.U32(sc.lines);
    a.U64(sc.pageSent);
    a.U32(sc.pagesRead);
    Serialize(a, sc.page);
}

// withPages false: every field but the flash pages, which the file store
// keeps page by page.
template <class A>
void Serialize(A& a, FlashState& f, bool withPages)
{
    // page(size) makes the per-entry function for one kind of page: address, then bytes, which
    // must be exactly size long and start at a multiple of size. The inner lambda captures size by
    // value because it outlives the call to page. Example with size 4096: address 0x2000 passes,
    // 0x2100 fails.
    auto page = [&](uint32_t size) {
        return [&a, size](uint32_t& address, std::vector<uint8_t>& bytes) {
            a.U32(address);
            a.Blob(bytes);
            a.Check(bytes.size() == size && address % size == 0);
        };
    };
    if (withPages) {
        EachEntry(a, f.flashPages, NoLimit, page(FlashPageSize));
    } else {
        // Without pages, a zero count stands where the flash map would be, and a reader refuses
        // any other value. The reader also empties flashPages; DeserializeCore then swaps in the
        // pages its caller already holds.
        uint32_t none = 0;
        a.U32(none);
        a.Check(none == 0);
        if (A::Reading)
            f.flashPages.clear();
    }
    EachEntry(a, f.memoryPages, NoLimit, page(MemoryPageSize));
    a.U8(f.checksumSet);
    a.U32(f.checksumFirst);
    a.U32(f.checksumLast);
    Each(a, f.versions, NoLimit, [&](std::pair<std::string, std::string>& v) {
        a.Text(v.first);
        a.Text(v.second);
    });
    a.U32(f.restartTimeMs);
    a.U64(f.backAtMs);
    a.U8(f.backInBoot);
    a.Text(f.otherRevision);
    a.U32(f.initializeCount);
    a.U8(f.holdAway);
    a.U32(f.stuckAddress);
    a.U8(f.stuckMask);
    // Open sectors must hold main firmware and start at a multiple of the first flash area's
    // sector size. Each run needs first < second <= sectorSize, so empty runs and runs past the
    // sector's end are refused.
    const uint32_t sectorSize = FlashAreas[0].sectorSize;
    EachEntry(a, f.openSectors, NoLimit, [&](uint32_t& sector, std::vector<std::pair<uint32_t, uint32_t>>& runs) {
        a.U32(sector);
        a.Check(HoldsMainFirmware(sector) && sector % sectorSize == 0);
        Each(a, runs, NoLimit, [&](std::pair<uint32_t, uint32_t>& run) {
            a.U32(run.first);
            a.U32(run.second);
            a.Check(run.first < run.second && run.second <= sectorSize);
        });
    });
}

template <class A>
void Serialize(A& a, VendorState& v)
{
    uint32_t items = VendorItemCount;
    a.U32(items);
    // The item count comes first, so a file from a build with another VendorItemCount fails here
    // before any item is read.
    if (!a.Check(items == VendorItemCount))
        return;
    for (std::vector<uint8_t>& item : v.items) {
        // Each item keeps the size its commands move.
        const size_t size = item.size();
        // On read, the fresh item's size is the length the stored blob must have.
        a.Blob(item);
        a.Check(item.size() == size);
    }
    a.Blob(v.adSequence);
    a.U32(v.adNext);
    EachEntry(a, v.sequences, NoLimit, [&](std::string& name, VendorState::Sequence& seq) {
        a.Text(name);
        a.U32(seq.size);
        a.Blob(seq.values);
        a.U32(seq.next);
        // A zero seq.size fails; the && keeps the modulo from running on it.
        a.Check(seq.size != 0 && seq.values.size() % seq.size == 0);
    });
    // adSequence must hold whole units of AdReadingSize bytes.
    a.Check(v.adSequence.size() % AdReadingSize == 0);
}

template <class A>
void Serialize(A& a, DiagnosticState& d)
{
    a.U32(d.hardwareError);
    a.U8(d.keyHeld);
    a.U32(d.measurementUnit);
    a.U8(d.reserved);
    a.U8(d.deviceInfoPage);
}

template <class A>
void Serialize(A& a, ImagingState& s)
{
    a.U8(s.noiseOff);
    // The two entries of stuckLevel and noLight interleave: [0] of each, then [1] of each.
    for (int k = 0; k < 2; ++k) {
        a.U32(s.stuckLevel[k]);
        a.U8(s.noLight[k]);
    }
    a.U32(s.pageSerial);
    a.U8(s.sensorType[0]);
    a.U8(s.sensorType[1]);
    for (int k = 0; k < 2; ++k)
        for (int c = 0; c < 3; ++c)
            a.U32(s.badPixels[k][c]);
    a.U32(s.brightWindowFactor);
    a.U32(s.windowExposure[0]);
    a.U32(s.windowExposure[1]);
}

template <class A>
void Serialize(A& a, ListedDevice& l)
{
    a.Text(l.internalName);
    a.Text(l.localName);
    a.U8(l.createFails);
}

// The bus's fields lie in two runs: those after the imaging state, and the
// lock holder at the very end (added last).
template <class A>
void SerializeBusListing(A& a, BusState& b)
{
    a.U32(b.vendorId);
    a.U32(b.productId);
    a.Text(b.localName);
    a.U8(b.lowerCaseName);
    a.U32(b.presenceChanges);
    a.U8(b.scripted);
    // Listed devices are counted against MaxListedDevices.
    Each(a, b.listed, MaxListedDevices, [&](ListedDevice& l) { Serialize(a, l); });
    a.U32(b.listings);
    a.U8(b.interfaceTypeFails);
    a.U8(b.lockFails);
}

template <class A>
void Serialize(A& a, ScsiBusState& s)
{
    a.U32(s.supportInfo);
    a.U32(s.adapter);
    a.U32(s.target);
    a.U32(s.missingAdapters);
    a.U8(s.async);
}

// The device and its planned faults.
template <class A>
void SerializeDevice(A& a, ScannerState& st, bool withPages)
{
    // The writer puts the constants. The reader overwrites the locals with the file's values, and
    // a wrong magic or any other StateVersion stops before the first field.
    uint32_t magic = StateMagic, version = StateVersion;
    a.U32(magic);
    a.U32(version);
    if (!a.Check(magic == StateMagic && version == StateVersion))
        return;
    DeviceState& d = st.device;
    Serialize(a, d.identity);
    a.U8(d.present);
    Serialize(a, d.pendingSense);
    a.U32(d.interfaceType);
    a.U32(d.usbCommandSequence);
    a.U32(d.deviceStatus);
    // The injected faults belong to st, not to the device, yet sit among the device's fields in
    // the layout.
    Each(a, st.faults, NoLimit, [&](InjectedFault& f) { Serialize(a, f); });
    Serialize(a, d.pages);
    Serialize(a, d.scan);
    Serialize(a, d.flash, withPages);
    Serialize(a, d.vendor);
    Serialize(a, d.diagnostics);
    Serialize(a, d.imaging);
    // counterWriteDropped, the SCSI bus state, silent and the lock holder follow in this fixed
    // order after the imaging state. Moving any field here changes the bytes and needs a new
    // StateVersion.
    a.U8(d.pages.counterWriteDropped);
    SerializeBusListing(a, d.bus);
    Serialize(a, d.scsiBus);
    a.U8(d.silent);
    a.U32(d.bus.lockHolderPid);
    a.Text(d.bus.lockHolderProgram);
}

template <class A>
void Serialize(A& a, LogRecord& e)
{
    a.U32(e.kind);
    a.U32(e.escapeCode);
    a.U32(e.form);
    a.U32(e.inputSize);
    a.U32(e.outputSize);
    a.U32(e.value);
    a.U32(e.result);
    a.U32(e.threadId);
    // cdb is always written at its full fixed size, whatever cdbLength says.
    a.Bytes(e.cdb, sizeof e.cdb);
    a.U32(e.cdbLength);
    a.U32(e.mode);
    a.U32(e.dataLength);
    a.Blob(e.dataOut);
    a.U32(e.replyIn.length);
    Each(a, e.replyIn.marks, MaxReplyMarks, [&](std::pair<uint32_t, uint8_t>& m) {
        a.U32(m.first);
        a.U8(m.second);
        // Each mark's offset must fall inside the reply's length, so with a length of 0 any mark
        // fails.
        a.Check(m.first < e.replyIn.length);
    });
    a.U8(e.good);
    Serialize(a, e.sense);
}

}  // namespace

void PutLogRecord(ByteWriter& w, const LogRecord& e)
{
    // Serialize takes a non-const reference because it also reads; under WriteArchive only its
    // non-reading branches run.
    WriteArchive a(w);
    Serialize(a, const_cast<LogRecord&>(e));
}

bool GetLogRecord(ByteReader& r, LogRecord* out)
{
    // The record is decoded into a local and handed out only if every check passed. Unlike the
    // state readers, this does not check for bytes left over.
    ReadArchive a(r);
    LogRecord e;
    Serialize(a, e);
    if (!a.Ok())
        return false;
    *out = std::move(e);
    return true;
}

std::vector<uint8_t> SerializeState(const ScannerState& st)
{
    ByteWriter w;
    WriteArchive a(w);
    ScannerState& s = const_cast<ScannerState&>(st);
    // The full state: the device with its flash pages, then every log record.
    SerializeDevice(a, s, true);
    Each(a, s.log, NoLimit, [&](LogRecord& e) { Serialize(a, e); });
    return std::move(w.Result());
}

bool DeserializeState(const std::vector<uint8_t>& bytes, ScannerState* out)
{
    ByteReader r(bytes);
    ReadArchive a(r);
    // A failed check, or bytes left after the log, leaves *out untouched.
    ScannerState st;
    SerializeDevice(a, st, true);
    Each(a, st.log, NoLimit, [&](LogRecord& e) { Serialize(a, e); });
    if (!a.Ok() || !r.AtEnd())
        return false;
    *out = std::move(st);
    return true;
}

std::vector<uint8_t> SerializeCore(const ScannerState& st)
{
    ByteWriter w;
    WriteArchive a(w);
    // The device without flash pages and without the log: the part the file store keeps in its
    // core area.
    SerializeDevice(a, const_cast<ScannerState&>(st), false);
    return std::move(w.Result());
}

bool DeserializeCore(const std::vector<uint8_t>& bytes, ScannerState* out)
{
    ByteReader r(bytes);
    ReadArchive a(r);
    ScannerState st;
    SerializeDevice(a, st, false);
    if (!a.Ok() || !r.AtEnd())
        return false;
    // Only the core fields are replaced. The flash pages, the changed-page set, the all-changed
    // flag and the log already in *out move into the new state before it takes *out's place.
    FlashState& flash = st.device.flash;
    flash.flashPages.swap(out->device.flash.flashPages);
    flash.changedPages.swap(out->device.flash.changedPages);
    flash.allPagesChanged = out->device.flash.allPagesChanged;
    st.log.swap(out->log);
    *out = std::move(st);
    return true;
}

}  // namespace txemu
