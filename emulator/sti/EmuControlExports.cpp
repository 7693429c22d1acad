// Test control of the emulated scanner (see emulator/control/EmuControl.h).
#include "DeviceArrival.h"
#include "DeviceLock.h"
#include "DeviceListScript.h"
#include "EmuControl.h"
#include "EmuScanner.h"
#include "FlashCommands.h"
#include "PageCommands.h"
#include "ScenarioText.h"
#include "VendorCommands.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace txemu;

extern "C" {

void __cdecl EmuReset(void)
{
    // Reset acts on the shared scanner state, so every process that uses the device sees it
    // restored.
    EmuScanner().Reset();
}

void __cdecl EmuSetPresent(BOOL present)
{
    // Off the bus and back is a power cycle, as with the real scanner.
    EmuScanner().WithState([&](ScannerState& s) { present ? SwitchOn(s.device) : SwitchOff(s.device); });
}

BOOL __cdecl EmuSetLocalName(const char* name)
{
    // The name must leave room for its terminator. Null stores an empty name, which EmuBusDevices
    // treats as unset, so the environment value or the default name applies again.
    if (name && strlen(name) >= STI_MAX_INTERNAL_NAME_LENGTH)
        return FALSE;
    EmuScanner().WithState([&](ScannerState& s) { s.device.bus.localName = name ? name : ""; });
    return TRUE;
}

DWORD __cdecl EmuDescribeScenario(char* buffer, DWORD size)
{
    std::string text;
    EmuScanner().WithState([&](ScannerState& s) {
        // A holder that ended without unlocking is dropped in the same transaction, before the
        // description is built, so the text never names a gone holder.
        EmuForgetEndedLockHolder(s.device.bus);
        text = DescribeScenario(s);
    });
    if (buffer && size) {
        // The text is cut to size-1 bytes and always terminated. The return is the full length
        // plus one, e.g. 30 characters with size 10 copies 9 and returns 31, so a caller can tell
        // what buffer it needs.
        const size_t n = std::min<size_t>(text.size(), size - 1);
        memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    // With a null buffer or size 0, nothing is written and only the needed size is returned.
    return (DWORD)text.size() + 1;
}

void __cdecl EmuInjectSense(int opcode, BYTE key, BYTE asc, BYTE ascq, DWORD count)
{
    EmuScanner().WithState([&](ScannerState& s) { PlanFault(s, opcode, key, asc, ascq, count); });
}

void __cdecl EmuInjectSenseAfter(int opcode, DWORD skip, BYTE key, BYTE asc, BYTE ascq, DWORD count)
{
    // Same as EmuInjectSense, but passes skip on to PlanFault.
    EmuScanner().WithState([&](ScannerState& s) { PlanFault(s, opcode, key, asc, ascq, count, skip); });
}

void __cdecl EmuLeaveAfter(int opcode, DWORD after)
{
    EmuScanner().WithState([&](ScannerState& s) { PlanLeave(s, opcode, after); });
}

void __cdecl EmuClearFaults(void)
{
    EmuScanner().WithState([](ScannerState& s) { s.faults.clear(); });
}

void __cdecl EmuSetDeviceStatus(DWORD status)
{
    EmuScanner().WithState([&](ScannerState& s) { s.device.deviceStatus = status; });
}

void __cdecl EmuSetInterfaceType(DWORD type)
{
    EmuScanner().WithState([&](ScannerState& s) { s.device.interfaceType = type; });
}

BOOL __cdecl EmuSetIdentity(const char* vendor, const char* product, const char* revision)
{
    bool ok = false;
    // ok carries SetIdentity's verdict on the three strings; FALSE is returned when it refuses
    // them.
    EmuScanner().WithState([&](ScannerState& s) { ok = SetIdentity(s.device.identity, vendor, product, revision); });
    return ok ? TRUE : FALSE;
}

DWORD __cdecl EmuGetLogCount(void)
{
    DWORD n = 0;
    EmuScanner().WithState([&](ScannerState& s) { n = (DWORD)s.log.size(); });
    return n;
}

BOOL __cdecl EmuGetLogEntry(DWORD index, EmuLogEntry* entry)
{
    if (!entry)
        return FALSE;
    BOOL found = FALSE;
    EmuScanner().WithState([&](ScannerState& s) {
        // An index past the log leaves found FALSE and the caller's entry untouched.
        if (index >= s.log.size())
            return;
        const LogRecord& r = s.log[index];
        // The entry is built in a zeroed local and copied whole, so the caller's struct is written
        // only when the record exists.
        EmuLogEntry e = {};
        e.kind = (DWORD)r.kind;
        e.escapeCode = r.escapeCode;
        e.form = (DWORD)r.form;
        e.inputSize = r.inputSize;
        e.outputSize = r.outputSize;
        e.value = r.value;
        e.result = r.result;
        e.threadId = r.threadId;
        std::memcpy(e.cdb, r.cdb, sizeof e.cdb);
        e.cdbLength = r.cdbLength;
        e.mode = r.mode;
        e.dataLength = r.dataLength;
        // Only the lengths of the sent data and the reply are given here; their bytes come from
        // EmuGetLogData.
        e.dataOutLength = (DWORD)r.dataOut.size();
        e.replyInLength = r.replyIn.length;
        e.good = r.good;
        e.senseKey = r.sense.key;
        e.asc = r.sense.asc;
        e.ascq = r.sense.ascq;
        *entry = e;
        found = TRUE;
    });
    return found;
}

DWORD __cdecl EmuGetLogData(DWORD index, DWORD which, BYTE* buffer, DWORD size)
{
    DWORD kept = 0;
    EmuScanner().WithState([&](ScannerState& s) {
        if (index >= s.log.size())
            return;
        const LogRecord& r = s.log[index];
        // EMU_DATA_REPLY_IN selects the reply area, and any other value selects the data sent out.
        // Either way the full length is returned, and only the smaller of size and the length is
        // copied.
        if (which == EMU_DATA_REPLY_IN) {
            kept = r.replyIn.length;
            if (buffer && size) {
                std::vector<uint8_t> area = r.replyIn.Bytes();
                std::memcpy(buffer, area.data(), std::min<size_t>(size, area.size()));
            }
            return;
        }
        const std::vector<uint8_t>& v = r.dataOut;
        kept = (DWORD)v.size();
        // A null buffer or size 0 only reports the length.
        if (buffer && size)
            std::memcpy(buffer, v.data(), std::min<size_t>(size, v.size()));
    });
    return kept;
}

void __cdecl EmuClearLog(void)
{
    EmuScanner().WithState([](ScannerState& s) { s.log.clear(); });
}

// --- Still-image bus: the device list and its faults ---

void __cdecl EmuClearDevices(void)
{
    EmuBusClear();
}

void __cdecl EmuListScanner(void)
{
    EmuBusListScanner();
}

BOOL __cdecl EmuAddDevice(const WCHAR* internalName, const WCHAR* localName, DWORD flags)
{
    // Only the EMU_DEVICE_CREATE_FAILS bit is looked at; other flag bits are ignored.
    return EmuBusAdd(internalName, localName, (flags & EMU_DEVICE_CREATE_FAILS) != 0) ? TRUE : FALSE;
}

void __cdecl EmuSetInterfaceTypeFails(BOOL fails)
{
    // Any nonzero BOOL counts as true, as in the other setters here.
    EmuBusSetInterfaceTypeFails(fails != FALSE);
}

void __cdecl EmuSetLockFails(BOOL fails)
{
    EmuBusSetLockFails(fails != FALSE);
}

DWORD __cdecl EmuGetListingCount(void)
{
    return (DWORD)EmuBusListingCount();
}

void __cdecl EmuGetBusFaults(BOOL* interfaceTypeFails, BOOL* lockFails)
{
    EmuScanner().WithState([&](ScannerState& s) {
        // A null out-pointer is skipped, so a caller may ask for just one of the two faults.
        if (interfaceTypeFails)
            *interfaceTypeFails = s.device.bus.interfaceTypeFails ? TRUE : FALSE;
        if (lockFails)
            *lockFails = s.device.bus.lockFails ? TRUE : FALSE;
    });
}

// Only the removable drive's responder takes silence: the still-image
// driver answers as before.
void __cdecl EmuSetSilent(BOOL silent)
{
    // Sets the shared device's silent flag for every process that uses the device.
    EmuScanner().WithState([&](ScannerState& s) { s.device.silent = silent != FALSE; });
}

// ---- Device pages ----

void __cdecl EmuFeedDocuments(DWORD count, BOOL throughCardSlot)
{
    // The count and the slot choice go to FeedDocuments on the shared page state.
    EmuScanner().WithState([&](ScannerState& s) { FeedDocuments(s.device.pages, count, throughCardSlot != FALSE); });
}

// The page of a READ(10) data type and qualifier (0x84 gives the key buffer
// as last written, 0x8B the card slot byte).
static std::vector<uint8_t>* ControlPage(PageState& p, BYTE type, BYTE qualifier)
{
    // Any other type and qualifier pair gives null, 0x8B included, since the card slot is a single
    // byte outside any vector and callers handle it first.
    if (type == 0x8C && qualifier == 0)
        return &p.counter;
    if (type == 0x8C && qualifier == 1)
        return &p.settings;
    if (type == 0x84 && qualifier == 0)
        return &p.keyBuffer;
    if (type == 0x99 && qualifier == 0)
        return &p.doubleFeed;
    return nullptr;
}

DWORD __cdecl EmuGetPage(BYTE type, BYTE qualifier, BYTE* buffer, DWORD size)
{
    DWORD n = 0;
    EmuScanner().WithState([&](ScannerState& s) {
        PageState& p = s.device.pages;
        // The card slot is answered apart from the pages. The return is 1, and the byte is written
        // only when there is room.
        if (type == 0x8B && qualifier == 0) {
            n = 1;
            if (buffer && size)
                buffer[0] = p.cardSlot;
            return;
        }
        std::vector<uint8_t>* page = ControlPage(p, type, qualifier);
        if (!page)
            return;
        // The return is the page size. A smaller buffer gets only its first size bytes, and a null
        // buffer only learns the size.
        n = (DWORD)page->size();
        if (buffer)
            std::memcpy(buffer, page->data(), std::min<size_t>(size, page->size()));
    });
    return n;
}

BOOL __cdecl EmuSetPage(BYTE type, BYTE qualifier, const BYTE* data, DWORD size)
{
    if (!data)
        return FALSE;
    BOOL ok = FALSE;
    EmuScanner().WithState([&](ScannerState& s) {
        PageState& p = s.device.pages;
        // The card slot takes exactly one byte. Other sizes fall through to ControlPage, which has
        // no entry for it, so they fail.
        if (type == 0x8B && qualifier == 0 && size == 1) {
            p.cardSlot = data[0];
            ok = TRUE;
            return;
        }
        std::vector<uint8_t>* page = ControlPage(p, type, qualifier);
        // Pages keep their fixed sizes, so data must match the page length exactly. An unknown
        // page or a wrong size leaves ok FALSE and changes nothing.
        if (!page || size != page->size())
            return;
        std::memcpy(page->data(), data, size);
        ok = TRUE;
    });
    return ok;
}

void __cdecl EmuQueueKeyEvent(BYTE eventBits)
{
    // Events queue in call order on the shared page state.
    EmuScanner().WithState([&](ScannerState& s) { s.device.pages.keyEvents.push_back(eventBits); });
}

// ---- end of device pages ----

// ---- scanning ----

void __cdecl EmuSetFeederSheets(DWORD sheets)
{
    // The sheet count is stored as given in the shared scan state.
    EmuScanner().WithState([&](ScannerState& s) { s.device.scan.feederSheets = sheets; });
}

void __cdecl EmuGetPaperPath(DWORD* feederSheets, BOOL* sheetInPath)
{
    EmuScanner().WithState([&](ScannerState& s) {
        if (feederSheets)
            *feederSheets = s.device.scan.feederSheets;
        if (sheetInPath)
            *sheetInPath = s.device.scan.sheetInPath ? TRUE : FALSE;
    });
}

void __cdecl EmuInjectIncorrectLength(DWORD residue)
{
    EmuScanner().WithState([&](ScannerState& s) {
        InjectedFault f;
        // The fault targets operation code 0x28 and carries the incorrect-length flag with residue
        // as its information field. It is added with no count or skip set, so its defaults apply.
        f.opcode = 0x28;
        f.sense.ili = true;
        f.sense.info = residue;
        s.faults.push_back(f);
    });
}

// ---- end of scanning ----

// ---- Flash, device versions, restarts ----

BOOL __cdecl EmuGetFlash(DWORD address, BYTE* buffer, DWORD size)
{
    // The area is checked before the state is opened, so an unknown range fails without touching
    // it.
    if (!buffer || !FindFlashArea(address, size))
        return FALSE;
    EmuScanner().WithState([&](ScannerState& s) {
        std::vector<uint8_t> bytes = ReadFlashBytes(s.device.flash, address, size);
        std::memcpy(buffer, bytes.data(), bytes.size());
    });
    return TRUE;
}

BOOL __cdecl EmuSetFlash(DWORD address, const BYTE* data, DWORD size)
{
    bool ok = false;
    // PutFlashBytes decides whether the range and data are accepted; ok carries its verdict.
    EmuScanner().WithState([&](ScannerState& s) { ok = PutFlashBytes(s.device.flash, address, data, size); });
    return ok ? TRUE : FALSE;
}

BOOL __cdecl EmuSetDeviceVersion(DWORD index, const char* name, const char* version)
{
    bool ok = false;
    EmuScanner().WithState([&](ScannerState& s) {
        auto& table = s.device.flash.versions;
        // index may be at most the table size: equal appends a row, smaller replaces one, and
        // larger fails. A null name cuts the table to index rows, e.g. index 0 empties it. A null
        // version is stored as an empty string.
        if (index > table.size())
            return;
        if (!name) {
            table.resize(index);
        } else {
            if (index == table.size())
                table.emplace_back();
            table[index] = {name, version ? version : ""};
        }
        ok = true;
    });
    return ok ? TRUE : FALSE;
}

void __cdecl EmuSetRestartTime(DWORD milliseconds)
{
    // The time is stored in milliseconds in the shared flash state.
    EmuScanner().WithState([&](ScannerState& s) { s.device.flash.restartTimeMs = milliseconds; });
}

void __cdecl EmuHoldAway(BOOL hold)
{
    EmuScanner().WithState([&](ScannerState& s) { s.device.flash.holdAway = hold != FALSE; });
}

DWORD __cdecl EmuGetInitializeCount(void)
{
    DWORD n = 0;
    EmuScanner().WithState([&](ScannerState& s) { n = s.device.flash.initializeCount; });
    return n;
}

// ---- end of flash, device versions, restarts ----

// ---- identification, diagnosis and unit control ----

// The next `count` blocks with this operation code (any code when opcode <
// 0) fail with a hardware error (4/80/04), and RECEIVE DIAGNOSTIC answers
// `code` from then on, as a unit whose motor or sensor failed keeps it.
void __cdecl EmuInjectHardwareFault(int opcode, DWORD code, DWORD count)
{
    EmuScanner().WithState([&](ScannerState& s) {
        // The fault goes through PlanFault like an injected sense, so opcode and count follow its
        // rules.
        PlanFault(s, opcode, 4, 0x80, 0x04, count);
        // The diagnostic code stays in the shared state after the planned failures run out.
        s.device.diagnostics.hardwareError = code;
    });
}

// A button held down: while set, every key-buffer read reports a press.
void __cdecl EmuSetKeyHeld(BOOL held)
{
    EmuScanner().WithState([&](ScannerState& s) { s.device.diagnostics.keyHeld = held != FALSE; });
}

// The MODE SELECT measurement unit (0 until set) and the reservation.
void __cdecl EmuGetUnitState(DWORD* measurementUnit, BOOL* reserved)
{
    EmuScanner().WithState([&](ScannerState& s) {
        // Each out-pointer may be null, and a null one is skipped.
        if (measurementUnit)
            *measurementUnit = s.device.diagnostics.measurementUnit;
        if (reserved)
            *reserved = s.device.diagnostics.reserved ? TRUE : FALSE;
    });
}

// FALSE: the main firmware refuses INQUIRY page F0 as the boot program does.
void __cdecl EmuSetDeviceInfoPage(BOOL answered)
{
    EmuScanner().WithState([&](ScannerState& s) { s.device.diagnostics.deviceInfoPage = answered != FALSE; });
}

// ---- end of identification, diagnosis and unit control ----

// ---- vendor registers and pages ----

DWORD __cdecl EmuGetVendorItem(const char* name, BYTE* buffer, DWORD size)
{
    DWORD n = 0;
    EmuScanner().WithState([&](ScannerState& s) {
        // An unknown name leaves n at 0, and nothing is copied.
        const std::vector<uint8_t>* item = FindVendorItem(s.device.vendor, name);
        if (!item)
            return;
        n = (DWORD)item->size();
        // The return is the item's full size, and a null buffer only learns it.
        if (buffer)
            std::memcpy(buffer, item->data(), std::min<size_t>(size, item->size()));
    });
    return n;
}

BOOL __cdecl EmuSetVendorItem(const char* name, const BYTE* data, DWORD size)
{
    if (!data)
        return FALSE;
    BOOL ok = FALSE;
    EmuScanner().WithState([&](ScannerState& s) {
        std::vector<uint8_t>* item = FindVendorItem(s.device.vendor, name);
        // Items keep fixed sizes: a wrong size or an unknown name fails without writing.
        if (!item || item->size() != size)
            return;
        std::memcpy(item->data(), data, size);
        ok = TRUE;
    });
    return ok;
}

// count readings of 16 bytes that FF 55 answers in turn, repeated; 0 ends it.
BOOL __cdecl EmuSetAdSequence(const BYTE* readings, DWORD count)
{
    // A count of 0 with null readings is accepted and ends the sequence.
    if (count && !readings)
        return FALSE;
    EmuScanner().WithState([&](ScannerState& s) { SetAdSequence(s.device.vendor, readings, count); });
    return TRUE;
}

BOOL __cdecl EmuSetVendorSequence(const char* name, const BYTE* values, DWORD size, DWORD count)
{
    BOOL ok = FALSE;
    EmuScanner().WithState([&](ScannerState& s) {
        // SetVendorSequence checks the name and the sizes; ok carries its verdict.
        ok = SetVendorSequence(s.device.vendor, name, values, size, count) ? TRUE : FALSE;
    });
    return ok;
}

// ---- end of vendor registers and pages ----

// ---- stuck flash bits ----

BOOL __cdecl EmuSetFlashStuckBits(DWORD address, BYTE mask)
{
    // A mask of 0 clears the stuck bits and skips the address check, so any address is accepted
    // then.
    if (mask && !FindFlashArea(address, 1))
        return FALSE;
    EmuScanner().WithState([&](ScannerState& s) {
        s.device.flash.stuckAddress = address;
        s.device.flash.stuckMask = mask;
    });
    return TRUE;
}

// ---- end of stuck flash bits ----

// ---- dropped counter-page writes ----

// While set, WRITE(10) of the counter page is answered good and not kept.
void __cdecl EmuSetCounterWriteDropped(BOOL dropped)
{
    // The flag lives in the shared page state, so it affects the writes of every process.
    EmuScanner().WithState([&](ScannerState& s) { s.device.pages.counterWriteDropped = dropped != FALSE; });
}

// ---- end of dropped counter-page writes ----

}  // extern "C"
