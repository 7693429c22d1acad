// Test control of the emulated scanner (see emulator/control/EmuControl.h).
#include "DeviceListScript.h"
#include "EmuControl.h"
#include "EmuScanner.h"
#include "PageCommands.h"

#include <algorithm>
#include <cstring>

using namespace txemu;

extern "C" {

void __cdecl EmuReset(void)
{
    EmuScanner().Reset();
    EmuBusReset();
}

void __cdecl EmuSetPresent(BOOL present)
{
    EmuScanner().WithState([&](ScannerState& s) { s.device.present = present != FALSE; });
}

void __cdecl EmuInjectSense(int opcode, BYTE key, BYTE asc, BYTE ascq, DWORD count)
{
    EmuScanner().WithState([&](ScannerState& s) { PlanFault(s, opcode, key, asc, ascq, count); });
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
        if (index >= s.log.size())
            return;
        const LogRecord& r = s.log[index];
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
        e.dataOutLength = (DWORD)r.dataOut.size();
        e.replyInLength = (DWORD)r.replyIn.size();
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
        const std::vector<uint8_t>& v = which == EMU_DATA_REPLY_IN ? r.replyIn : r.dataOut;
        kept = (DWORD)v.size();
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

BOOL __cdecl EmuAddDevice(const WCHAR* internalName, const WCHAR* localName, DWORD flags)
{
    return EmuBusAdd(internalName, localName, (flags & EMU_DEVICE_CREATE_FAILS) != 0) ? TRUE : FALSE;
}

void __cdecl EmuSetInterfaceTypeFails(BOOL fails)
{
    EmuBusSetInterfaceTypeFails(fails != FALSE);
}

DWORD __cdecl EmuGetListingCount(void)
{
    return (DWORD)EmuBusListingCount();
}

// ---- Device pages ----

void __cdecl EmuFeedDocuments(DWORD count, BOOL throughCardSlot)
{
    EmuScanner().WithState([&](ScannerState& s) { FeedDocuments(s.device.pages, count, throughCardSlot != FALSE); });
}

// The page of a READ(10) data type and qualifier (0x84 gives the key buffer
// as last written, 0x8B the card slot byte).
static std::vector<uint8_t>* ControlPage(PageState& p, BYTE type, BYTE qualifier)
{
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
        if (type == 0x8B && qualifier == 0) {
            n = 1;
            if (buffer && size)
                buffer[0] = p.cardSlot;
            return;
        }
        std::vector<uint8_t>* page = ControlPage(p, type, qualifier);
        if (!page)
            return;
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
        if (type == 0x8B && qualifier == 0 && size == 1) {
            p.cardSlot = data[0];
            ok = TRUE;
            return;
        }
        std::vector<uint8_t>* page = ControlPage(p, type, qualifier);
        if (!page || size != page->size())
            return;
        std::memcpy(page->data(), data, size);
        ok = TRUE;
    });
    return ok;
}

void __cdecl EmuQueueKeyEvent(BYTE eventBits)
{
    EmuScanner().WithState([&](ScannerState& s) { s.device.pages.keyEvents.push_back(eventBits); });
}

// ---- end of device pages ----

}  // extern "C"
