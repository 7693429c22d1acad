#pragma once
// Test control of the WNASPI32.dll stand-in: its bus (support answer, where
// the scanner sits, adapters that stopped answering, completion mode) and
// the scanner behind it, both in the shared device state, and the log of
// every request that reached this process's library.
// CEmuAspiControl binds the EmuAspi* exports from the system folder's
// WNASPI32.dll, the library the tool loads, and keeps a reference so that
// the bus and its log outlive the tool's own loads and unloads.
#include "EmuControl.h"
#include "SystemLibrary.h"

#include <windows.h>

// Defaults after EmuAspiReset.
#define EMU_ASPI_DEFAULT_SUPPORT 0x0104u  // status 1, four host adapters
#define EMU_ASPI_DEFAULT_ADAPTER 2
#define EMU_ASPI_DEFAULT_TARGET 5

// Data fields of a log entry, for EmuAspiGetLogData.
enum {
    EMU_ASPI_DATA_OUT = 0,  // bytes a data-out request carried
    EMU_ASPI_DATA_IN = 1,   // bytes the device answered into the buffer
};

// One request as SendASPI32Command received and finished it.
struct EmuAspiLogEntry {
    DWORD command;       // SRB_Cmd
    DWORD adapter;       // SRB_HaId
    DWORD flags;         // SRB_Flags
    DWORD target;        // execute requests only
    DWORD lun;
    DWORD bufferLength;  // SRB_BufLen
    DWORD senseLength;   // SRB_SenseLen
    DWORD cdbLength;
    BYTE cdb[16];
    BOOL hasPostEvent;   // SRB_PostProc was set
    DWORD returned;      // what SendASPI32Command answered
    DWORD status;        // SRB_Status when finished
    DWORD hostStatus;    // SRB_HaStat
    DWORD targetStatus;  // SRB_TargStat
    DWORD threadId;      // the caller's thread
};

extern "C" {
typedef void(__cdecl* PFN_EmuAspiReset)(void);
typedef void(__cdecl* PFN_EmuAspiSetSupportInfo)(DWORD info);
typedef void(__cdecl* PFN_EmuAspiSetLocation)(int adapter, int target);
typedef void(__cdecl* PFN_EmuAspiSetMissingAdapters)(DWORD mask);
typedef void(__cdecl* PFN_EmuAspiSetAsync)(BOOL async);
typedef void(__cdecl* PFN_EmuAspiInjectSense)(int opcode, BYTE key, BYTE asc, BYTE ascq, DWORD count);
typedef BOOL(__cdecl* PFN_EmuAspiSetIdentity)(const char* vendor, const char* product, const char* revision);
typedef DWORD(__cdecl* PFN_EmuAspiGetLogCount)(void);
typedef BOOL(__cdecl* PFN_EmuAspiGetLogEntry)(DWORD index, EmuAspiLogEntry* entry);
typedef DWORD(__cdecl* PFN_EmuAspiGetLogData)(DWORD index, DWORD which, BYTE* buffer, DWORD size);
typedef void(__cdecl* PFN_EmuAspiClearLog)(void);
}

class CEmuAspiControl {
public:
    // Bus and scanner back to their defaults: support answer 0x0104, the
    // scanner at adapter 2 target 5, every adapter answering, asynchronous
    // completion, a factory-fresh device, empty logs.
    PFN_EmuAspiReset Reset = nullptr;
    // What GetASPI32SupportInfo answers; its low byte is the adapter count.
    PFN_EmuAspiSetSupportInfo SetSupportInfo = nullptr;
    // Where the scanner answers; every other pair times out in selection.
    PFN_EmuAspiSetLocation SetLocation = nullptr;
    // Adapters (bit n: adapter n) that answer every request with an invalid
    // host adapter status, as after a card was removed.
    PFN_EmuAspiSetMissingAdapters SetMissingAdapters = nullptr;
    // Asynchronous: an execute request with an event answers pending and
    // completes on another thread; otherwise it completes in the call.
    PFN_EmuAspiSetAsync SetAsync = nullptr;
    // The next `count` blocks with this operation code (EMU_ANY_OPCODE: any)
    // end in check condition with this sense.
    PFN_EmuAspiInjectSense InjectSense = nullptr;
    PFN_EmuAspiSetIdentity SetIdentity = nullptr;
    PFN_EmuAspiGetLogCount GetLogCount = nullptr;
    PFN_EmuAspiGetLogEntry GetLogEntry = nullptr;
    // Copies up to size bytes; answers the number of bytes kept.
    PFN_EmuAspiGetLogData GetLogData = nullptr;
    PFN_EmuAspiClearLog ClearLog = nullptr;

    CEmuAspiControl() = default;
    CEmuAspiControl(const CEmuAspiControl&) = delete;
    CEmuAspiControl& operator=(const CEmuAspiControl&) = delete;
    ~CEmuAspiControl()
    {
        if (m_hAspi)
            FreeLibrary(m_hAspi);
    }

    // False when the process has no stand-in WNASPI32.dll. With
    // privateState false (emuctl) it steers the prefix's bus and scanner
    // instead of giving this process its own.
    bool Load(bool privateState = true)
    {
        if (m_hAspi)
            return true;
        // The scanner behind the bus is the machine's one emulated device:
        // give this process its own, as the sti.dll control does.
        if (privateState)
            CEmuControl::UsePrivateStateUnlessSet();
        HMODULE h = LoadSystemLibrary(L"WNASPI32.dll");
        if (!h)
            return false;
        bool ok = Bind(h, Reset, "EmuAspiReset") && Bind(h, SetSupportInfo, "EmuAspiSetSupportInfo") &&
                  Bind(h, SetLocation, "EmuAspiSetLocation") &&
                  Bind(h, SetMissingAdapters, "EmuAspiSetMissingAdapters") && Bind(h, SetAsync, "EmuAspiSetAsync") &&
                  Bind(h, InjectSense, "EmuAspiInjectSense") && Bind(h, SetIdentity, "EmuAspiSetIdentity") &&
                  Bind(h, GetLogCount, "EmuAspiGetLogCount") && Bind(h, GetLogEntry, "EmuAspiGetLogEntry") &&
                  Bind(h, GetLogData, "EmuAspiGetLogData") && Bind(h, ClearLog, "EmuAspiClearLog");
        if (!ok) {
            FreeLibrary(h);
            return false;
        }
        m_hAspi = h;
        return true;
    }

private:
    template <class F>
    static bool Bind(HMODULE h, F& fn, const char* name)
    {
        fn = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(h, name)));
        return fn != nullptr;
    }

    HMODULE m_hAspi = nullptr;
};
