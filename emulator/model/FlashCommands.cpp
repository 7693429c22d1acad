/*
 * Emulates the device's flash and memory commands and the restarts between its boot program and
 * main firmware. Flash lives as sparse pages in FlashState: an absent page reads as erased, an
 * erase drops the sector's pages, and a program only clears bits. Memory outside the flash areas
 * is sparse pages that read as zero. Erasing a main firmware sector opens it until writes that
 * took as sent cover it whole, and while any sector is open a restart comes back in the boot
 * program. LeaveBus takes the device off the bus with a due time; SettleRestart brings it back
 * once that time has passed.
 */
#include "FlashCommands.h"
#include "SenseCodes.h"

#include "DevicePages.h"
#include "DiagnosticCommands.h"
#include "FlashChecksum.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace txemu {

namespace {

// ---- Which program answers ----

// The revision INQUIRY reports tells the programs apart; each keeps its own.
void RunProgram(DeviceState& device, bool boot)
{
    // If the requested program already answers, nothing changes. Otherwise the running revision is
    // kept in otherRevision and the kept one runs, so switching back restores the revision held
    // before.
    if (IsBootProgram(device.identity) == boot)
        return;
    std::string& running = device.identity.revision;
    std::string next = device.flash.otherRevision;
    // If no kept revision of the right kind exists, one is made. For the boot program it is the
    // running revision padded with spaces, cut one short of RevisionLength and ended with B; with
    // a length of 4, "1.0" gives "1.0B". For main firmware it is the default identity's revision.
    if (next.empty() || IsBootProgram(DeviceIdentity{"", "", next}) != boot)
        next = boot ? (running + "   ").substr(0, InquiryData::RevisionLength - 1) + "B" : DeviceIdentity().revision;
    device.flash.otherRevision = running;
    running = next;
}

// ---- Blocks ----

uint32_t Address(const ScsiCommand& cmd)
{
    return DevicePage::GetDword(cmd.cdb, TxCdb::FlashAddress);
}

uint32_t Length(const ScsiCommand& cmd)
{
    return DevicePage::GetUInt24(cmd.cdb, TxCdb::FlashLength);
}

// Byte 1 and the control byte carry nothing for these blocks.
bool ReservedClear(const ScsiCommand& cmd)
{
    return cmd.cdb[1] == 0 && cmd.cdb[9] == 0;
}

ScsiResponse OutOfRange()
{
    return ScsiResponse::Check(sense::IllegalRequest, 0x21, 0x00);  // address out of range
}

ScsiResponse InvalidParameter()
{
    return ScsiResponse::Check(sense::IllegalRequest, 0x26, 0x00);  // invalid field in parameter list
}

ScsiResponse SequenceError()
{
    return ScsiResponse::Check(sense::IllegalRequest, 0x2C, 0x00);  // command sequence error
}

ScsiResponse WriteProtected()
{
    return ScsiResponse::Check(SENSE_WRITE_PROTECTED);  // data protect
}

// ---- Sparse pages ----

// Calls fn(page address, offset in page, offset in range, count) for each
// page piece of [address, address + length).
template <class F>
void ForEachPiece(uint32_t address, uint32_t length, uint32_t pageSize, F fn)
{
    uint64_t at = address;
    uint64_t end = (uint64_t)address + length;
    while (at < end) {
        // With a page size of 256, address 250 and length 10 give (page 0, offset 250, at 0, count
        // 6), then (page 256, offset 0, at 6, count 4). The 64-bit end keeps a range that reaches
        // the top of the address space from wrapping.
        uint32_t page = (uint32_t)(at - at % pageSize);
        uint32_t offset = (uint32_t)(at - page);
        uint32_t count = (uint32_t)std::min<uint64_t>(pageSize - offset, end - at);
        fn(page, offset, (uint32_t)(at - address), count);
        at += count;
    }
}

std::vector<uint8_t>& FlashPage(FlashState& flash, uint32_t page)
{
    // Each page touched is recorded as changed. A page not yet stored, or of the wrong size,
    // starts fully erased before bits are cleared in it.
    flash.changedPages.insert(page);
    std::vector<uint8_t>& bytes = flash.flashPages[page];
    if (bytes.size() != FlashPageSize)
        bytes.assign(FlashPageSize, TxFlash::ErasedByte);
    return bytes;
}

// ---- Main firmware sectors erased and not yet programmed whole ----

const FlashArea& MainFlash()
{
    return FlashAreas[0];
}

// Adds [first, end) to the sector's merged runs; true once they cover it.
bool AddProgrammedRun(std::vector<std::pair<uint32_t, uint32_t>>& runs, uint32_t first, uint32_t end,
                      uint32_t sectorSize)
{
    runs.emplace_back(first, end);
    std::sort(runs.begin(), runs.end());
    // Sorting, then merging runs that touch or overlap, keeps the list disjoint: in a 100-byte
    // sector, runs (0,40) and (40,100) become (0,100), which covers it.
    std::vector<std::pair<uint32_t, uint32_t>> merged;
    for (const auto& run : runs) {
        if (!merged.empty() && run.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, run.second);
        else
            merged.push_back(run);
    }
    runs.swap(merged);
    return runs.size() == 1 && runs[0].first == 0 && runs[0].second >= sectorSize;
}

// A write into sectors the boot program erased for a new main firmware:
// the bytes that took count as programmed. A byte that did not take (a
// stuck bit kept set) leaves its sector open: its content is not the one
// sent, and the boot program's check at start would find it.
void NoteProgrammed(FlashState& flash, uint32_t address, uint32_t length, bool tookAsSent)
{
    // Nothing is tracked when no sector is open or the write lies below the main area. If any byte
    // did not take, the whole write counts for nothing, so its sectors stay open.
    if (flash.openSectors.empty() || !tookAsSent || address < MainFlash().first)
        return;
    const uint32_t sectorSize = MainFlash().sectorSize;
    const uint64_t end = (uint64_t)address + length;
    // The walk starts at the open sector that holds address, aligned from the main area's start:
    // with start 0x10000 and sector size 0x1000, address 0x12345 starts at 0x12000.
    auto it = flash.openSectors.lower_bound(address - (address - MainFlash().first) % sectorSize);
    while (it != flash.openSectors.end() && it->first < end) {
        // first and last are offsets, within the sector, of the part of the write it holds,
        // clipped at both ends.
        const uint32_t first = (uint32_t)(std::max<uint64_t>(address, it->first) - it->first);
        const uint32_t last = (uint32_t)(std::min<uint64_t>(end, (uint64_t)it->first + sectorSize) - it->first);
        // A sector covered whole is closed by removing it from openSectors; the erase returns the
        // next iterator.
        if (AddProgrammedRun(it->second, first, last, sectorSize))
            it = flash.openSectors.erase(it);
        else
            ++it;
    }
}

std::vector<uint8_t> ReadMemoryBytes(const FlashState& flash, uint32_t address, uint32_t length)
{
    // Memory pages never written read as zero.
    std::vector<uint8_t> out(length, 0);
    ForEachPiece(address, length, MemoryPageSize, [&](uint32_t page, uint32_t offset, uint32_t at, uint32_t n) {
        auto it = flash.memoryPages.find(page);
        if (it != flash.memoryPages.end())
            std::memcpy(out.data() + at, it->second.data() + offset, n);
    });
    return out;
}

bool OverlapsFlash(uint32_t address, uint32_t length)
{
    uint64_t end = (uint64_t)address + length;
    // A range counts if it shares any byte with any flash area, whereas FindFlashArea needs the
    // range to lie inside one area.
    for (const FlashArea& a : FlashAreas)
        if (address < (uint64_t)a.first + a.size && a.first < end)
            return true;
    return false;
}

// ---- Handlers ----

ScsiResponse EraseFlash(DeviceState& device, const ScsiCommand& cmd)
{
    // Erase and program exist only in the boot program; main firmware answers invalid opcode.
    if (!IsBootProgram(device.identity))
        return sense::InvalidOpcode();
    // The length field must be zero: an erase always takes the one sector that holds the address.
    if (!ReservedClear(cmd) || Length(cmd) != 0)
        return sense::InvalidCdbField();
    uint32_t address = Address(cmd);
    const FlashArea* area = FindFlashArea(address, 1);
    if (!area)
        return OutOfRange();
    // The sector start is aligned from the area's own start: with first 0 and sector size 0x10000,
    // address 0x12345 gives 0x10000.
    uint32_t sector = area->first + (address - area->first) / area->sectorSize * area->sectorSize;
    auto& pages = device.flash.flashPages;
    auto first = pages.lower_bound(sector), last = pages.lower_bound(sector + area->sectorSize);
    // Dropped pages are noted as changed before they go, since an absent page reads as erased.
    for (auto it = first; it != last; ++it)
        device.flash.changedPages.insert(it->first);
    pages.erase(first, last);
    if (HoldsMainFirmware(sector))
        device.flash.openSectors[sector].clear();
    return ScsiResponse::Good();
}

ScsiResponse WriteFlash(DeviceState& device, const ScsiCommand& cmd)
{
    if (!IsBootProgram(device.identity))
        return sense::InvalidOpcode();
    uint32_t address = Address(cmd);
    uint32_t length = Length(cmd);
    // A transfer must fit the limit and lie inside one flash area, and the data sent must match
    // the length exactly.
    if (!ReservedClear(cmd) || length > MaxFlashTransfer)
        return sense::InvalidCdbField();
    if (cmd.dataOutLength != length)
        return sense::ParameterListLength();
    if (!FindFlashArea(address, length))
        return OutOfRange();
    // Programming only clears bits; setting them again takes an erase.
    ForEachPiece(address, length, FlashPageSize, [&](uint32_t page, uint32_t offset, uint32_t at, uint32_t n) {
        std::vector<uint8_t>& bytes = FlashPage(device.flash, page);
        for (uint32_t i = 0; i < n; ++i)
            bytes[offset + i] &= cmd.dataOut[at + i];
    });
    bool tookAsSent = true;
    FlashState& flash = device.flash;
    // The unsigned difference wraps to a large value when the stuck byte lies below the write, so
    // one compare tests that it falls inside [address, address + length).
    if (flash.stuckMask && flash.stuckAddress - address < length) {
        uint8_t& cell = FlashPage(flash, flash.stuckAddress - flash.stuckAddress % FlashPageSize)
            [flash.stuckAddress % FlashPageSize];
        // The stuck bits stay set whatever was sent: sending 0x00 with mask 0x01 leaves 0x01, so
        // the write did not take as sent.
        cell |= flash.stuckMask;
        tookAsSent = cell == cmd.dataOut[flash.stuckAddress - address];
    }
    NoteProgrammed(flash, address, length, tookAsSent);
    return ScsiResponse::Good();
}

ScsiResponse ReadFlash(DeviceState& device, const ScsiCommand& cmd)
{
    uint32_t address = Address(cmd);
    uint32_t length = Length(cmd);
    if (!ReservedClear(cmd) || length > MaxFlashTransfer)
        return sense::InvalidCdbField();
    if (!FindFlashArea(address, length))
        return OutOfRange();
    // Reading flash is allowed in either program, unlike erase and write.
    return ScsiResponse::Data(ReadFlashBytes(device.flash, address, length));
}

// The processor's address space: the flash areas read as flash, the rest
// is RAM and registers.
ScsiResponse ReadMemory(DeviceState& device, const ScsiCommand& cmd)
{
    uint32_t address = Address(cmd);
    uint32_t length = Length(cmd);
    if (!ReservedClear(cmd) || length > MaxMemoryTransfer)
        return sense::InvalidCdbField();
    // Ranges that run past the 32-bit address space are refused before any page is touched.
    if ((uint64_t)address + length > 0x100000000ull)
        return OutOfRange();
    if (FindFlashArea(address, length))
        return ScsiResponse::Data(ReadFlashBytes(device.flash, address, length));
    // A range that straddles flash and memory is read as memory first. Each byte inside a flash
    // area is then replaced, one at a time, by its flash content.
    if (OverlapsFlash(address, length)) {
        std::vector<uint8_t> out = ReadMemoryBytes(device.flash, address, length);
        for (uint32_t i = 0; i < length; ++i) {
            const FlashArea* area = FindFlashArea(address + i, 1);
            if (area)
                out[i] = ReadFlashBytes(device.flash, address + i, 1)[0];
        }
        return ScsiResponse::Data(std::move(out));
    }
    return ScsiResponse::Data(ReadMemoryBytes(device.flash, address, length));
}

ScsiResponse WriteMemory(DeviceState& device, const ScsiCommand& cmd)
{
    uint32_t address = Address(cmd);
    uint32_t length = Length(cmd);
    if (!ReservedClear(cmd) || length > MaxMemoryTransfer)
        return sense::InvalidCdbField();
    if (cmd.dataOutLength != length)
        return sense::ParameterListLength();
    if ((uint64_t)address + length > 0x100000000ull)
        return OutOfRange();
    // Flash is changed only by erase and program.
    if (OverlapsFlash(address, length))
        return WriteProtected();
    ForEachPiece(address, length, MemoryPageSize, [&](uint32_t page, uint32_t offset, uint32_t at, uint32_t n) {
        std::vector<uint8_t>& bytes = device.flash.memoryPages[page];
        // A new memory page is zero-filled; a page this code created earlier already has
        // MemoryPageSize bytes and keeps them.
        bytes.resize(MemoryPageSize, 0);
        std::memcpy(bytes.data() + offset, cmd.dataOut + at, n);
    });
    return ScsiResponse::Good();
}

// FF family blocks: the data length in byte 8, all other bytes but the
// sub-code 0.
bool VendorBlockIs(const ScsiCommand& cmd, uint8_t length)
{
    // Checks bytes 1 to 9 except the sub-code: byte 8 must equal length and every other one must
    // be zero.
    for (size_t i = 1; i < 10; ++i)
        if (i != 2 && cmd.cdb[i] != (i == 8 ? length : 0))
            return false;
    return true;
}

ScsiResponse SetChecksumRange(DeviceState& device, const ScsiCommand& cmd)
{
    // Only bytes 1, 8 and 9 are checked here, not the full VendorBlockIs rule.
    if (cmd.cdb[1] != 0 || cmd.cdb[9] != 0)
        return sense::InvalidCdbField();
    if (cmd.cdb[8] != ChecksumPage::Size || cmd.dataOutLength != ChecksumPage::Size)
        return sense::ParameterListLength();
    uint32_t first = DevicePage::GetDword(cmd.dataOut, ChecksumPage::FirstAddress);
    uint32_t last = DevicePage::GetDword(cmd.dataOut, ChecksumPage::LastAddress);
    // The range is inclusive and must lie in one flash area: first 0x100 and last 0x1FF ask for
    // 0x100 bytes. A last below first is refused before that subtraction is made.
    if (last < first || !FindFlashArea(first, (uint64_t)last - first + 1))
        return InvalidParameter();
    device.flash.checksumSet = true;
    device.flash.checksumFirst = first;
    device.flash.checksumLast = last;
    return ScsiResponse::Good();
}

ScsiResponse GetChecksum(DeviceState& device, const ScsiCommand& cmd)
{
    if (!VendorBlockIs(cmd, ChecksumPage::Size))
        return sense::InvalidCdbField();
    const FlashState& flash = device.flash;
    // A result needs a range set since the last restart, switch-on or Initialize, since each of
    // them clears checksumSet.
    if (!flash.checksumSet)
        return SequenceError();
    std::vector<uint8_t> page(ChecksumPage::Size, 0);
    DevicePage::SetDword(page.data(), ChecksumPage::FirstAddress, flash.checksumFirst);
    DevicePage::SetDword(page.data(), ChecksumPage::LastAddress, flash.checksumLast);
    DevicePage::SetDword(page.data(), ChecksumPage::Checksum,
                         FlashChecksum(flash, flash.checksumFirst, flash.checksumLast));
    return ScsiResponse::Data(std::move(page));
}

ScsiResponse DeviceVersion(DeviceState& device, const ScsiCommand& cmd)
{
    if (cmd.cdb[1] != 0 || cmd.cdb[3] != 0 || cmd.cdb[6] != 0 || cmd.cdb[7] != 0 ||
        cmd.cdb[8] != DeviceVersionPage::Size || cmd.cdb[9] != 0)
        return sense::InvalidCdbField();
    size_t index = DevicePage::GetWord(cmd.cdb, TxCdb::DeviceVersionIndex);
    std::vector<uint8_t> page(DeviceVersionPage::Size, 0);
    const auto& table = device.flash.versions;
    // An index past the table answers an all-zero page, not an error. Longer names and versions
    // are cut to their field length.
    if (index < table.size()) {
        const std::string& name = table[index].first;
        const std::string& version = table[index].second;
        std::memcpy(page.data() + DeviceVersionPage::Name, name.data(),
                    std::min(name.size(), DeviceVersionPage::NameLength));
        std::memcpy(page.data() + DeviceVersionPage::Version, version.data(),
                    std::min(version.size(), DeviceVersionPage::VersionLength));
    }
    return ScsiResponse::Data(std::move(page));
}

ScsiResponse RestartInBootMode(DeviceState& device, const ScsiCommand& cmd)
{
    if (!VendorBlockIs(cmd, 0))
        return sense::InvalidCdbField();
    // The device leaves the bus now and comes back in the boot program once SettleRestart finds
    // the restart time over.
    LeaveBus(device, true);
    return ScsiResponse::Good();
}

ScsiResponse ChangeBootMode(DeviceState& device, const ScsiCommand& cmd)
{
    if (!VendorBlockIs(cmd, 0))
        return sense::InvalidCdbField();
    // The device comes back in the other program from the one now running.
    LeaveBus(device, !IsBootProgram(device.identity));
    return ScsiResponse::Good();
}

ScsiResponse Reselect(DeviceState& device, const ScsiCommand& cmd)
{
    if (!VendorBlockIs(cmd, 0))
        return sense::InvalidCdbField();
    // This asks for main firmware, but SettleRestart still brings back the boot program while any
    // main firmware sector is open.
    LeaveBus(device, false);
    return ScsiResponse::Good();
}

ScsiResponse Initialize(DeviceState& device, const ScsiCommand& cmd)
{
    if (IsBootProgram(device.identity))
        return sense::InvalidOpcode();
    if (!VendorBlockIs(cmd, 0))
        return sense::InvalidCdbField();
    // Forgets the checksum range and counts the call in initializeCount.
    device.flash.checksumSet = false;
    ++device.flash.initializeCount;
    return ScsiResponse::Good();
}

}  // namespace

FlashState::FlashState()
    : versions{
          {"Main Firmware", "1.07.001"},
          {"Boot Program", "1.00.000"},
          {"Sub Firmware", "1.01.000"},
          {"ImageProcessorFW", "0.12.003"},
      }
{
}

const FlashArea* FindFlashArea(uint32_t address, uint64_t length)
{
    for (const FlashArea& a : FlashAreas)
        if (address >= a.first && (uint64_t)address + length <= (uint64_t)a.first + a.size)
            return &a;
    return nullptr;
}

std::vector<uint8_t> ReadFlashBytes(const FlashState& flash, uint32_t address, uint32_t length)
{
    // Starts all erased, so pages never stored, or dropped by an erase, read as
    // TxFlash::ErasedByte.
    std::vector<uint8_t> out(length, TxFlash::ErasedByte);
    ForEachPiece(address, length, FlashPageSize, [&](uint32_t page, uint32_t offset, uint32_t at, uint32_t n) {
        auto it = flash.flashPages.find(page);
        if (it != flash.flashPages.end())
            std::memcpy(out.data() + at, it->second.data() + offset, n);
    });
    return out;
}

bool PutFlashBytes(FlashState& flash, uint32_t address, const uint8_t* data, uint32_t length)
{
    if (!FindFlashArea(address, length) || (length && !data))
        return false;
    ForEachPiece(address, length, FlashPageSize, [&](uint32_t page, uint32_t offset, uint32_t at, uint32_t n) {
        // Copies the bytes in as given, without the bit-clearing of a program, and opens or closes
        // no sector.
        std::memcpy(FlashPage(flash, page).data() + offset, data + at, n);
    });
    return true;
}

uint32_t FlashChecksum(const FlashState& flash, uint32_t first, uint32_t last)
{
    // Walk the stored pages only: a whole area of erased flash is summed
    // without visiting its bytes.
    uint64_t end = (uint64_t)last + 1;
    uint32_t sum = 0;
    uint64_t counted = 0;
    // Pages are keyed by aligned address, so starting at the page that holds first also catches a
    // page that begins before first.
    auto it = flash.flashPages.lower_bound(first - first % FlashPageSize);
    for (; it != flash.flashPages.end() && it->first < end; ++it) {
        uint64_t from = std::max<uint64_t>(it->first, first);
        uint64_t to = std::min<uint64_t>((uint64_t)it->first + FlashPageSize, end);
        if (from >= to)
            continue;
        sum = TxFlash::ChecksumAdd(sum, it->second.data() + (from - it->first), (size_t)(to - from));
        counted += to - from;
    }
    // Bytes in no stored page are summed as erased in one call: a range of 1000 bytes with 256
    // stored gives 744 erased bytes.
    return TxFlash::ChecksumAddErased(sum, end - first - counted);
}

bool HoldsMainFirmware(uint32_t sector)
{
    const FlashArea& main = MainFlash();
    // A sector is main firmware when it lies in the main area and in none of the data areas.
    if (sector < main.first || sector - main.first >= main.size)
        return false;
    for (const FlashDataArea& data : FlashDataAreas)
        if (sector >= data.first && sector - data.first < data.size)
            return false;
    return true;
}

bool MainFirmwareComplete(const FlashState& flash)
{
    return flash.openSectors.empty();
}

uint64_t RestartClockMs()
{
    using namespace std::chrono;
    return (uint64_t)duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void LeaveBus(DeviceState& device, bool backInBoot)
{
    SetPresence(device, false);
    device.flash.backInBoot = backInBoot;
    // A backAtMs of zero means no restart is pending; a nonzero value is the time from which
    // SettleRestart may bring the device back.
    device.flash.backAtMs = RestartClockMs() + device.flash.restartTimeMs;
    // A restart forgets what the program held.
    device.flash.checksumSet = false;
    device.flash.memoryPages.clear();
}

// The one place that decides whether a restarting device is back.
bool RestartOver(const FlashState& flash)
{
    // While holdAway is set, the device stays away whatever the time.
    return !flash.holdAway && RestartClockMs() >= flash.backAtMs;
}

void SettleRestart(DeviceState& device)
{
    FlashState& flash = device.flash;
    if (flash.backAtMs == 0 || !RestartOver(flash))
        return;
    flash.backAtMs = 0;
    // The boot program answers when it was asked for, or when main firmware is incomplete.
    RunProgram(device, flash.backInBoot || !MainFirmwareComplete(flash));
    SetPresence(device, true);
}

void SwitchOff(DeviceState& device)
{
    SetPresence(device, false);
    // Clearing backAtMs cancels a pending restart, so the device stays off until SwitchOn.
    device.flash.backAtMs = 0;
}

void SwitchOn(DeviceState& device)
{
    // A device already present is left as it is: switching on does not restart it.
    if (device.present)
        return;
    FlashState& flash = device.flash;
    flash.backAtMs = 0;
    flash.checksumSet = false;
    flash.memoryPages.clear();
    // Unlike a restart, the program here depends only on whether main firmware is complete.
    RunProgram(device, !MainFirmwareComplete(flash));
    SetPresence(device, true);
}

void AddFlashCommands(CommandTable& table)
{
    const DataDirection In = DataDirection::In, Out = DataDirection::Out, None = DataDirection::None;
    auto plain = [&](const unsigned char (&block)[10], CommandHandler h, DataDirection d) {
        table.Add(block[0], {h, sizeof block, d});
    };
    auto vendor = [&](const unsigned char (&block)[10], CommandHandler h, DataDirection d) {
        // Vendor commands are keyed by the template's sub-code byte, which also marks their opcode
        // as a family in the table.
        table.AddVendor(block[0], block[TxCdb::VendorSubCode], {h, sizeof block, d});
    };
    plain(TxCdb::FlashErase, EraseFlash, None);
    plain(TxCdb::FlashWrite, WriteFlash, Out);
    plain(TxCdb::FlashRead, ReadFlash, In);
    plain(TxCdb::MemoryRead, ReadMemory, In);
    plain(TxCdb::MemoryWrite, WriteMemory, Out);
    vendor(TxCdb::AreaChecksumRange, SetChecksumRange, Out);
    vendor(TxCdb::AreaChecksumResult, GetChecksum, In);
    vendor(TxCdb::DeviceVersion, DeviceVersion, In);
    vendor(TxCdb::RestartInBootMode, RestartInBootMode, None);
    vendor(TxCdb::ChangeBootMode, ChangeBootMode, None);
    vendor(TxCdb::Reselect, Reselect, None);
    vendor(TxCdb::Initialize, Initialize, None);
}

}  // namespace txemu
