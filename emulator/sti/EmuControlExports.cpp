// Test control of the emulated scanner (see emulator/control/EmuControl.h).
#include "EmuControl.h"
#include "EmuScanner.h"

#include <algorithm>
#include <cstring>

using namespace txemu;

extern "C" {

void __cdecl EmuReset(void)
{
    EmuScanner().Reset();
}

void __cdecl EmuSetPresent(BOOL present)
{
    EmuScanner().WithState([&](ScannerState& s) { s.device.present = present != FALSE; });
}

void __cdecl EmuInjectSense(int opcode, BYTE key, BYTE asc, BYTE ascq, DWORD count)
{
    if (count == 0)
        return;
    InjectedFault f;
    f.opcode = opcode < 0 ? -1 : (opcode & 0xFF);
    f.sense.key = key;
    f.sense.asc = asc;
    f.sense.ascq = ascq;
    f.count = count;
    EmuScanner().WithState([&](ScannerState& s) { s.faults.push_back(f); });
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
    if (!vendor || !product || !revision || strlen(vendor) > 8 || strlen(product) > 16 || strlen(revision) > 4)
        return FALSE;
    EmuScanner().WithState([&](ScannerState& s) {
        s.device.identity.vendor = vendor;
        s.device.identity.product = product;
        s.device.identity.revision = revision;
    });
    return TRUE;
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

}  // extern "C"
