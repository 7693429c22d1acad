// Test control of the bus (see emulator/control/EmuAspiControl.h).
#include "AspiBus.h"

#include <algorithm>
#include <cstring>

using namespace txemu;

extern "C" {

// Only this process's log is cleared; the scanner state lives in the shared state file, so its
// reset reaches every process using that file.
void __cdecl EmuAspiReset(void)
{
    AspiWithLog([](std::vector<AspiLogRecord>& log) { log.clear(); });
    AspiScanner().Reset();
}

// Kept in the shared bus settings, so every process's GetASPI32SupportInfo answers it from its
// next call.
void __cdecl EmuAspiSetSupportInfo(DWORD info)
{
    AspiChangeSettings([&](AspiBusSettings& s) { s.supportInfo = info; });
}

// Both fields change within one settings change.
void __cdecl EmuAspiSetLocation(int adapter, int target)
{
    AspiChangeSettings([&](AspiBusSettings& s) {
        s.adapter = adapter;
        s.target = target;
    });
}

// The mask replaces the previous one whole rather than adding to it.
void __cdecl EmuAspiSetMissingAdapters(DWORD mask)
{
    AspiChangeSettings([&](AspiBusSettings& s) { s.missingAdapters = mask; });
}

// Any non-zero BOOL counts as asynchronous.
void __cdecl EmuAspiSetAsync(BOOL async)
{
    AspiChangeSettings([&](AspiBusSettings& s) { s.async = async != FALSE; });
}

void __cdecl EmuAspiInjectSense(int opcode, BYTE key, BYTE asc, BYTE ascq, DWORD count)
{
    AspiScanner().WithState([&](ScannerState& s) { PlanFault(s, opcode, key, asc, ascq, count); });
}

BOOL __cdecl EmuAspiSetIdentity(const char* vendor, const char* product, const char* revision)
{
    bool ok = false;
    AspiScanner().WithState([&](ScannerState& s) { ok = SetIdentity(s.device.identity, vendor, product, revision); });
    return ok ? TRUE : FALSE;
}

DWORD __cdecl EmuAspiGetLogCount(void)
{
    DWORD n = 0;
    AspiWithLog([&](std::vector<AspiLogRecord>& log) { n = (DWORD)log.size(); });
    return n;
}

BOOL __cdecl EmuAspiGetLogEntry(DWORD index, EmuAspiLogEntry* entry)
{
    if (!entry)
        return FALSE;
    // An index past the end leaves *entry untouched and answers FALSE.
    BOOL found = FALSE;
    AspiWithLog([&](std::vector<AspiLogRecord>& log) {
        if (index < log.size()) {
            *entry = log[index].entry;
            found = TRUE;
        }
    });
    return found;
}

DWORD __cdecl EmuAspiGetLogData(DWORD index, DWORD which, BYTE* buffer, DWORD size)
{
    DWORD kept = 0;
    AspiWithLog([&](std::vector<AspiLogRecord>& log) {
        if (index >= log.size())
            return;
        // Any `which` other than EMU_ASPI_DATA_IN picks the data-out field.
        const std::vector<uint8_t>& v = which == EMU_ASPI_DATA_IN ? log[index].dataIn : log[index].dataOut;
        // The kept size is answered even with no buffer, so a caller asks with (NULL, 0) first;
        // with 100 bytes kept and size 40, 40 are copied and 100 answered.
        kept = (DWORD)v.size();
        if (buffer && size)
            memcpy(buffer, v.data(), std::min<size_t>(size, v.size()));
    });
    return kept;
}

void __cdecl EmuAspiClearLog(void)
{
    // The log half of EmuAspiReset, leaving bus and scanner as they are.
    AspiWithLog([](std::vector<AspiLogRecord>& log) { log.clear(); });
}

}  // extern "C"
