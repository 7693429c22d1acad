#pragma once
// Test control of the emulated scanner: extra exports of the sti.dll
// stand-in. CEmuControl binds them from the sti.dll of the calling process
// (loading it from the system folder when nobody has yet), and
// keeps a reference so that the device and its log outlive the tool's own
// loads and unloads of the library.
#include <windows.h>

#include "SystemLibrary.h"

#include <vector>

enum {
    EMU_LOG_ESCAPE = 1,
    EMU_LOG_CREATE = 2,   // CreateDevice; result = its HRESULT
    EMU_LOG_RELEASE = 3,  // last Release of a device object
    EMU_LOG_LOCK = 4,     // LockDevice; value = time-out in ms
    EMU_LOG_UNLOCK = 5,
};

enum {
    EMU_FORM_NONE = 0,
    EMU_FORM_PACKED = 1,
    EMU_FORM_BYREF = 2,
};

// Data fields of a log entry, for EmuGetLogData.
enum {
    EMU_DATA_OUT = 0,       // bytes the block sent (mode 2)
    EMU_DATA_REPLY_IN = 1,  // data area of the reply as the host handed it in (mode 1);
                            // the log keeps its non-zero bytes, up to 256 of them
};

#define EMU_ANY_OPCODE (-1)
// InjectSense and InjectHardwareFault aimed at one vendor command FF 00 <code>.
#define EMU_VENDOR_COMMAND(code) (0x100 | (code))

// Still-image bus: flags of EmuAddDevice.
enum {
    EMU_DEVICE_CREATE_FAILS = 1,  // listed, but CreateDevice refuses it
};
// EMU_LOG_CREATE: value = the device's place in the list, or this when the
// name was not listed.
#define EMU_NO_DEVICE 0xFFFFFFFFu

struct EmuLogEntry {
    DWORD kind;
    DWORD escapeCode;
    DWORD form;
    DWORD inputSize;    // escape input size as passed
    DWORD outputSize;   // escape output size as passed
    DWORD value;        // escape 3 value; lock time-out
    LONG result;        // HRESULT the caller got
    DWORD threadId;     // thread that made the call
    BYTE cdb[16];       // escape 1
    DWORD cdbLength;
    DWORD mode;         // 0 none, 1 in, 2 out
    DWORD dataLength;   // as the request announced it
    DWORD dataOutLength;   // bytes kept of each data field (at most 64 KiB)
    DWORD replyInLength;
    BOOL good;          // the device accepted the command
    BYTE senseKey;      // sense of a failed command
    BYTE asc;
    BYTE ascq;
    BYTE reserved;
};

extern "C" {
typedef void(__cdecl* PFN_EmuReset)(void);
typedef void(__cdecl* PFN_EmuSetPresent)(BOOL present);
typedef void(__cdecl* PFN_EmuInjectSense)(int opcode, BYTE key, BYTE asc, BYTE ascq, DWORD count);
typedef void(__cdecl* PFN_EmuInjectSenseAfter)(int opcode, DWORD skip, BYTE key, BYTE asc, BYTE ascq, DWORD count);
typedef void(__cdecl* PFN_EmuLeaveAfter)(int opcode, DWORD after);
typedef void(__cdecl* PFN_EmuClearFaults)(void);
typedef void(__cdecl* PFN_EmuSetDeviceStatus)(DWORD status);
typedef void(__cdecl* PFN_EmuSetInterfaceType)(DWORD type);
typedef BOOL(__cdecl* PFN_EmuSetIdentity)(const char* vendor, const char* product, const char* revision);
typedef DWORD(__cdecl* PFN_EmuGetLogCount)(void);
typedef BOOL(__cdecl* PFN_EmuGetLogEntry)(DWORD index, EmuLogEntry* entry);
typedef DWORD(__cdecl* PFN_EmuGetLogData)(DWORD index, DWORD which, BYTE* buffer, DWORD size);
typedef void(__cdecl* PFN_EmuClearLog)(void);
// Still-image bus.
typedef void(__cdecl* PFN_EmuClearDevices)(void);
typedef void(__cdecl* PFN_EmuListScanner)(void);
typedef BOOL(__cdecl* PFN_EmuAddDevice)(const WCHAR* internalName, const WCHAR* localName, DWORD flags);
typedef void(__cdecl* PFN_EmuSetInterfaceTypeFails)(BOOL fails);
typedef DWORD(__cdecl* PFN_EmuGetListingCount)(void);
typedef void(__cdecl* PFN_EmuSetLockFails)(BOOL fails);
typedef void(__cdecl* PFN_EmuGetBusFaults)(BOOL* interfaceTypeFails, BOOL* lockFails);
typedef void(__cdecl* PFN_EmuSetSilent)(BOOL silent);
}

// Device pages.
extern "C" {
typedef void(__cdecl* PFN_EmuFeedDocuments)(DWORD count, BOOL throughCardSlot);
typedef DWORD(__cdecl* PFN_EmuGetPage)(BYTE type, BYTE qualifier, BYTE* buffer, DWORD size);
typedef BOOL(__cdecl* PFN_EmuSetPage)(BYTE type, BYTE qualifier, const BYTE* data, DWORD size);
typedef void(__cdecl* PFN_EmuQueueKeyEvent)(BYTE eventBits);
}

// Scanning: the paper path.
extern "C" {
typedef void(__cdecl* PFN_EmuSetFeederSheets)(DWORD sheets);
typedef void(__cdecl* PFN_EmuGetPaperPath)(DWORD* feederSheets, BOOL* sheetInPath);
typedef void(__cdecl* PFN_EmuInjectIncorrectLength)(DWORD residue);
}

// Scanning: what the pages hold and how they fail.
enum {
    EMU_SHEET_DOCUMENT = 0,  // a dark backing around a grey ramp
    EMU_SHEET_PATTERN = 1,   // (x + 2y + 64s + 85p) mod 256 at column x, line y, side s, plane p
    EMU_SHEET_CHART = 2,     // both sides: thirds (200, 20, 20), (20, 200, 20), (20, 20, 200) in R, G, B
    EMU_SHEET_REGIST_CHART = 3,  // dark A4 registration chart (8-bit level 20 on an empty path of 230)
};
struct EmuSheet {
    DWORD kind;
    DWORD length;  // 1/1200 inch; 0: A4 (14031)
};
extern "C" {
typedef BOOL(__cdecl* PFN_EmuSetSheets)(const EmuSheet* sheets, DWORD count);
typedef void(__cdecl* PFN_EmuSetReadoutPattern)(BOOL on);
typedef void(__cdecl* PFN_EmuCutPage)(DWORD bytes);
typedef void(__cdecl* PFN_EmuFailImageRead)(DWORD block, BYTE key, BYTE asc, BYTE ascq);
}

// The sensors' physics (12-bit special windows and sheets): noise
// on or off, a side (0 front, 1 back) whose output is stuck at a level (0:
// disconnected; negative: working again), a side whose LEDs give no light.
extern "C" {
typedef void(__cdecl* PFN_EmuSetImagingNoise)(BOOL on);
typedef BOOL(__cdecl* PFN_EmuSetSideStuck)(DWORD side, int level);
typedef BOOL(__cdecl* PFN_EmuSetSideWithoutLight)(DWORD side, BOOL dark);
typedef BOOL(__cdecl* PFN_EmuSetRegistErrors)(int errorH, int errorO);
}

// Flash, device versions, restarts.
extern "C" {
typedef BOOL(__cdecl* PFN_EmuGetFlash)(DWORD address, BYTE* buffer, DWORD size);
typedef BOOL(__cdecl* PFN_EmuSetFlash)(DWORD address, const BYTE* data, DWORD size);
typedef BOOL(__cdecl* PFN_EmuSetDeviceVersion)(DWORD index, const char* name, const char* version);
typedef void(__cdecl* PFN_EmuSetRestartTime)(DWORD milliseconds);
typedef void(__cdecl* PFN_EmuHoldAway)(BOOL hold);
typedef DWORD(__cdecl* PFN_EmuGetInitializeCount)(void);
}

// Identification, diagnosis and unit control.
extern "C" {
typedef void(__cdecl* PFN_EmuInjectHardwareFault)(int opcode, DWORD code, DWORD count);
typedef void(__cdecl* PFN_EmuSetKeyHeld)(BOOL held);
typedef void(__cdecl* PFN_EmuGetUnitState)(DWORD* measurementUnit, BOOL* reserved);
typedef void(__cdecl* PFN_EmuSetDeviceInfoPage)(BOOL answered);
}

// Vendor registers and pages (motors, switches, LED, sensors, light data,
// scan-mode pages ...), by item name.
extern "C" {
typedef DWORD(__cdecl* PFN_EmuGetVendorItem)(const char* name, BYTE* buffer, DWORD size);
typedef BOOL(__cdecl* PFN_EmuSetVendorItem)(const char* name, const BYTE* data, DWORD size);
typedef BOOL(__cdecl* PFN_EmuSetAdSequence)(const BYTE* readings, DWORD count);
typedef BOOL(__cdecl* PFN_EmuSetVendorSequence)(const char* name, const BYTE* values, DWORD size, DWORD count);
}
// InjectSense and InjectHardwareFault aimed at one kind-and-code vendor
// command FF 00 <kind> <24-bit code> (the speed read: kind 0x80, code 0xAE).
#define EMU_VENDOR_PARAMETER(kind, code) (0x10000000 | ((kind) << 16) | ((code) & 0xFFFF))
// InjectSense aimed at one page of READ(10) (0x28) or WRITE(10) (0x2A): its
// data type and qualifier (0x8C/0 the counter page, 0x8C/1 the settings).
#define EMU_TRANSFER_PAGE(opcode, type, qualifier) \
    (0x20000000 | (((opcode) & 0xFF) << 16) | (((type) & 0xFF) << 8) | ((qualifier) & 0xFF))

// ---- device arrival (emulator/sti/DeviceArrival.h)
extern "C" {
typedef HANDLE(WINAPI* PFN_EmuRegisterDeviceNotification)(HANDLE recipient, LPVOID filter, DWORD flags);
typedef BOOL(WINAPI* PFN_EmuUnregisterDeviceNotification)(HANDLE notify);
typedef DWORD(__cdecl* PFN_EmuGetDeviceNotificationCount)(void);
typedef void(__cdecl* PFN_EmuSetUsbIds)(WORD vendorId, WORD productId);
typedef BOOL(__cdecl* PFN_EmuSetLocalName)(const char* name);
typedef DWORD(__cdecl* PFN_EmuDescribeScenario)(char* buffer, DWORD size);
}
// ---- end of device arrival

extern "C" {
typedef BOOL(__cdecl* PFN_EmuSetFlashStuckBits)(DWORD address, BYTE mask);
}

class CEmuControl {
public:
    // Device back to factory state: present, identity "TARVO" "TX-K480II"
    // "1.00", no planned faults, empty log.
    PFN_EmuReset Reset = nullptr;
    // Absent: not listed, CreateDevice fails and every escape of an open
    // device object fails; a restart under way is cut off. Present again
    // after that: switched on anew, the scanner runs its main firmware.
    PFN_EmuSetPresent SetPresent = nullptr;
    // The next `count` blocks with this operation code (EMU_ANY_OPCODE: any;
    // EMU_VENDOR_COMMAND(code): vendor blocks FF 00 code only) fail with this
    // sense; the REQUEST SENSE that follows answers it.
    PFN_EmuInjectSense InjectSense = nullptr;
    // The same, after `skip` such blocks have run: a fault mid-way through a
    // run of commands, whatever the run's speed.
    PFN_EmuInjectSenseAfter InjectSenseAfter = nullptr;
    // The device leaves the bus, as when unplugged, right after the
    // `after`-th block with this operation code (targets as InjectSense's)
    // has run and been answered; plugging it back (SetPresent) ends it.
    // ClearFaults drops a planned leaving too.
    PFN_EmuLeaveAfter LeaveAfter = nullptr;
    PFN_EmuClearFaults ClearFaults = nullptr;
    PFN_EmuSetDeviceStatus SetDeviceStatus = nullptr;
    PFN_EmuSetInterfaceType SetInterfaceType = nullptr;
    PFN_EmuSetIdentity SetIdentity = nullptr;
    // Every escape, open, lock and release in order.
    PFN_EmuGetLogCount GetLogCount = nullptr;
    PFN_EmuGetLogEntry GetLogEntry = nullptr;
    // Copies up to size bytes; answers the number of bytes kept.
    PFN_EmuGetLogData GetLogData = nullptr;
    PFN_EmuClearLog ClearLog = nullptr;
    // Device pages (READ(10) data type and qualifier: 0x8C/0 counters,
    // 0x8C/1 settings, 0x84 key buffer, 0x8B card slot byte, 0x99 double
    // feed). FeedDocuments moves the counts on as documents pass; GetPage
    // answers the page size and copies up to size bytes; SetPage takes a
    // whole page; QueueKeyEvent adds a press that the next key-buffer READ
    // answers in its event bits.
    PFN_EmuFeedDocuments FeedDocuments = nullptr;
    PFN_EmuGetPage GetPage = nullptr;
    PFN_EmuSetPage SetPage = nullptr;
    PFN_EmuQueueKeyEvent QueueKeyEvent = nullptr;

    // Still-image bus. The device list, the listing count and the
    // interface-type and lock faults live in the shared device state: set
    // in one process, every process sees them. Reset (or ListScanner)
    // brings back the one emulated scanner. Every listed device opens onto
    // the same device model.
    // An empty bus: GetDeviceList names nothing.
    PFN_EmuClearDevices ClearDevices = nullptr;
    // Appends a device (the first call after Reset replaces the scanner's
    // entry); FALSE for a missing or too long name, or past 64 devices.
    PFN_EmuAddDevice AddDevice = nullptr;
    // Back to the one emulated scanner, as after Reset.
    PFN_EmuListScanner ListScanner = nullptr;
    // Escape 2 (interface type) fails with E_FAIL while set.
    PFN_EmuSetInterfaceTypeFails SetInterfaceTypeFails = nullptr;
    // GetDeviceList calls since Reset, of every process.
    PFN_EmuGetListingCount GetListingCount = nullptr;
    // LockDevice fails at once with STIERR_DEVICE_LOCKED while set, as when
    // another program holds the device past the caller's time-out. Without
    // it the lock is the driver's own: one device object of any process
    // holds it at a time, LockDevice elsewhere waits up to its time-out and
    // then answers STIERR_DEVICE_LOCKED, and a process that ends gives up
    // what it held. DescribeScenario names the holder ("lock-holder: <pid>
    // <program>", or "none"); Reset leaves the lock with its holder.
    PFN_EmuSetLockFails SetLockFails = nullptr;
    // Whether the two faults above are set (either pointer may be null).
    // Null when the stand-in lacks it.
    PFN_EmuGetBusFaults GetBusFaults = nullptr;
    // The scanner behind a removable drive takes commands and never
    // answers them (RemovableResponder::SetSilent of any process). Null
    // when the stand-in lacks it.
    PFN_EmuSetSilent SetSilent = nullptr;

    // Scanning. Sheets waiting in the feeder (a reset leaves 10); each
    // feed (OBJECT POSITION 5 or a page of a SCAN) takes one and counts a
    // document. GetPaperPath answers the feeder and whether a sheet waits
    // at the scan position. InjectIncorrectLength makes the next READ(10)
    // end with no data and the incorrect-length sense with this residue.
    PFN_EmuSetFeederSheets SetFeederSheets = nullptr;
    PFN_EmuGetPaperPath GetPaperPath = nullptr;
    PFN_EmuInjectIncorrectLength InjectIncorrectLength = nullptr;

    // Pages (emulator/model/ScanPages.h). SetSheets: the feeder holds these
    // sheets, the first fed first (FALSE for an unknown kind). A page is the
    // window's lines, or with the short-page flag of scan-mode page 0x32
    // (byte 10, 0x20) ends at the sheet's trailing edge. SetReadoutPattern:
    // every 12-bit read delivers (7k + 1000p + 2000s + y) mod 4096 at readout
    // pixel k. CutPage: the next page ends this many bytes early.
    // FailImageRead: image READ number `block` (from 0) of the next page
    // fails with this sense and ends the scan.
    PFN_EmuSetSheets SetSheets = nullptr;
    PFN_EmuSetReadoutPattern SetReadoutPattern = nullptr;
    PFN_EmuCutPage CutPage = nullptr;
    PFN_EmuFailImageRead FailImageRead = nullptr;
    PFN_EmuSetImagingNoise SetImagingNoise = nullptr;
    PFN_EmuSetSideStuck SetSideStuck = nullptr;
    PFN_EmuSetSideWithoutLight SetSideWithoutLight = nullptr;

    // Flash (main: 0x10000000, 32 MiB; sub: 0x8000/0x8000, 0x104000/0xC000;
    // erased bytes 0xFF). GetFlash copies size bytes out, SetFlash puts
    // bytes in as they are (no erase needed); both FALSE for a range not
    // wholly inside one area. SetDeviceVersion sets component `index` of
    // the FF CF table (index = count appends; a null name ends the table
    // there). A restart (FF 65, FF 66) or reselect (FF C7) takes the device
    // off the bus for SetRestartTime milliseconds (1500 after a reset).
    // GetInitializeCount: FF FC blocks taken since the reset.
    PFN_EmuGetFlash GetFlash = nullptr;
    PFN_EmuSetFlash SetFlash = nullptr;
    PFN_EmuSetDeviceVersion SetDeviceVersion = nullptr;
    PFN_EmuSetRestartTime SetRestartTime = nullptr;
    // HoldAway(TRUE): a device that restarts stays off the bus, however
    // long, until HoldAway(FALSE); then it comes back once its restart time
    // is over.
    PFN_EmuHoldAway HoldAway = nullptr;
    PFN_EmuGetInitializeCount GetInitializeCount = nullptr;

    // Identification, diagnosis and unit control. A revision ending in "B"
    // (SetIdentity) makes the boot program answer: it refuses INQUIRY page
    // F0. InjectHardwareFault: the next `count` blocks with this operation
    // code (EMU_ANY_OPCODE: any) fail with 4/80/04 and RECEIVE DIAGNOSTIC
    // answers `code` (0xE20 main motor, 0xE30 pickup motor, 0xE35 flatbed
    // motor, 0xE44 ultrasonic sensor) until the next reset. SetKeyHeld: a
    // button held down, so the key buffer never reads empty. GetUnitState:
    // the MODE SELECT measurement unit (0 until set) and RESERVE UNIT.
    // SetDeviceInfoPage(FALSE): a main firmware that refuses page F0.
    PFN_EmuInjectHardwareFault InjectHardwareFault = nullptr;
    PFN_EmuSetKeyHeld SetKeyHeld = nullptr;
    PFN_EmuGetUnitState GetUnitState = nullptr;
    PFN_EmuSetDeviceInfoPage SetDeviceInfoPage = nullptr;

    // Vendor items as the device keeps them, multi-byte values big-endian
    // (emulator/model/VendorCommands.cpp lists them): "mainMotor",
    // "pickMotor" (speed u16, flag bits), "pickMotorStep", "flatBedMotor",
    // "switches", "led", "sensorStatus", "adConverter", "analogData",
    // "dfdParameters", "dfdMode", "resist", "imprinterResist",
    // "feedSensorLevel", "scaling", "controlPage", "infraredDfd",
    // "cardMovement", "dummyResolution", "dummyScan", "adjustData" (E0/E1),
    // "lightAdjust" (FF 1E/1F), "status", "shadingBusy", "imprinterStatus",
    // "imprinterFlush", "paperOut" (u32 count), "scanMode30/32/34/36"
    // (header and page), "delay" (FF B0/B1, one count per scan mode),
    // "dfdWave" (kind 0x80 code 0xFF, 1024 bytes). GetVendorItem answers the item's size (0 for an
    // unknown name) and copies up to size bytes; SetVendorItem takes the
    // whole item.
    PFN_EmuGetVendorItem GetVendorItem = nullptr;
    PFN_EmuSetVendorItem SetVendorItem = nullptr;
    // A/D readings (16 bytes each, `count` of them) that FF 55 answers one
    // per read, starting again at the first after the last; each also
    // becomes the "adConverter" item. Count 0 ends the sequence.
    PFN_EmuSetAdSequence SetAdSequence = nullptr;
    // count values of size bytes that reads answer one per read, the last
    // one staying: "sensorStatus" (4), "analogData" (128) or "motorSpeed"
    // (2, the measured main-motor speed). Count 0 ends it.
    PFN_EmuSetVendorSequence SetVendorSequence = nullptr;

    // Registration: the unit's errors H* and O* (1/600 inch) that, with the
    // stored resist pair (a, b), place a registration chart on its 8-bit
    // page: (-b - H*) x Y/600 lines of empty path (230) before the sheet
    // (20) and, with the short-page flag, (a - O*) x Y/600 after it.
    PFN_EmuSetRegistErrors SetRegistErrors = nullptr;

    // ---- device arrival: the stand-in announces the device leaving and
    // coming back (WM_DEVICECHANGE with a still-image interface whose name
    // holds "VID_%04X&PID_%04X") to windows registered through these, which
    // have the shape of RegisterDeviceNotificationA/UnregisterDeviceNotification.
    // Null when the stand-in lacks them.
    PFN_EmuRegisterDeviceNotification RegisterArrivalWindow = nullptr;
    PFN_EmuUnregisterDeviceNotification UnregisterArrivalWindow = nullptr;
    PFN_EmuGetDeviceNotificationCount GetDeviceNotificationCount = nullptr;
    PFN_EmuSetUsbIds SetUsbIds = nullptr;
    // The device's local name in the listing (another model's, such as
    // "TARVO TX-K480 USB"); null or empty: the current model's. FALSE for a
    // name too long.
    PFN_EmuSetLocalName SetLocalName = nullptr;
    // ---- end of device arrival
    // The scenario as "name: value" lines (what emuctl show prints): answers
    // the size with its terminating zero and copies up to size bytes.
    PFN_EmuDescribeScenario DescribeScenario = nullptr;

    // A flash byte whose `mask` bits no write can clear (mask 0: none).
    PFN_EmuSetFlashStuckBits SetFlashStuckBits = nullptr;

    CEmuControl() = default;
    CEmuControl(const CEmuControl&) = delete;
    CEmuControl& operator=(const CEmuControl&) = delete;
    ~CEmuControl()
    {
        if (m_hSti)
            FreeLibrary(m_hSti);
    }

    // False when the process has no stand-in sti.dll. A process without
    // TX_EMU_STATE gets a scanner of its own first, so that tests running
    // side by side in one prefix do not share one device; children started
    // afterwards inherit it and see the same device. With privateState
    // false (emuctl) it steers the prefix's scanner instead.
    bool Load(bool privateState = true)
    {
        if (m_hSti)
            return true;
        if (privateState)
            UsePrivateStateUnlessSet();
        HMODULE h = LoadSystemLibrary(L"sti.dll");
        if (!h)
            return false;
        bool ok = Bind(h, Reset, "EmuReset") && Bind(h, SetPresent, "EmuSetPresent") &&
                  Bind(h, InjectSense, "EmuInjectSense") && Bind(h, InjectSenseAfter, "EmuInjectSenseAfter") &&
                  Bind(h, LeaveAfter, "EmuLeaveAfter") && Bind(h, ClearFaults, "EmuClearFaults") &&
                  Bind(h, SetDeviceStatus, "EmuSetDeviceStatus") &&
                  Bind(h, SetInterfaceType, "EmuSetInterfaceType") && Bind(h, SetIdentity, "EmuSetIdentity") &&
                  Bind(h, GetLogCount, "EmuGetLogCount") && Bind(h, GetLogEntry, "EmuGetLogEntry") &&
                  Bind(h, GetLogData, "EmuGetLogData") && Bind(h, ClearLog, "EmuClearLog") &&
                  Bind(h, FeedDocuments, "EmuFeedDocuments") && Bind(h, GetPage, "EmuGetPage") &&
                  Bind(h, SetPage, "EmuSetPage") && Bind(h, QueueKeyEvent, "EmuQueueKeyEvent");
        ok = ok && Bind(h, ClearDevices, "EmuClearDevices") && Bind(h, AddDevice, "EmuAddDevice") &&
             Bind(h, ListScanner, "EmuListScanner") &&
             Bind(h, SetInterfaceTypeFails, "EmuSetInterfaceTypeFails") &&
             Bind(h, GetListingCount, "EmuGetListingCount") && Bind(h, SetLockFails, "EmuSetLockFails");
        ok = ok && Bind(h, SetFeederSheets, "EmuSetFeederSheets") && Bind(h, GetPaperPath, "EmuGetPaperPath") &&
             Bind(h, InjectIncorrectLength, "EmuInjectIncorrectLength");
        ok = ok && Bind(h, SetSheets, "EmuSetSheets") && Bind(h, SetReadoutPattern, "EmuSetReadoutPattern") &&
             Bind(h, CutPage, "EmuCutPage") && Bind(h, FailImageRead, "EmuFailImageRead");
        ok = ok && Bind(h, SetImagingNoise, "EmuSetImagingNoise") && Bind(h, SetSideStuck, "EmuSetSideStuck") &&
             Bind(h, SetSideWithoutLight, "EmuSetSideWithoutLight");
        ok = ok && Bind(h, GetFlash, "EmuGetFlash") && Bind(h, SetFlash, "EmuSetFlash") &&
             Bind(h, SetDeviceVersion, "EmuSetDeviceVersion") && Bind(h, SetRestartTime, "EmuSetRestartTime") &&
             Bind(h, GetInitializeCount, "EmuGetInitializeCount");
        ok = ok && Bind(h, InjectHardwareFault, "EmuInjectHardwareFault") &&
             Bind(h, SetKeyHeld, "EmuSetKeyHeld") && Bind(h, GetUnitState, "EmuGetUnitState") &&
             Bind(h, SetDeviceInfoPage, "EmuSetDeviceInfoPage");
        ok = ok && Bind(h, GetVendorItem, "EmuGetVendorItem") && Bind(h, SetVendorItem, "EmuSetVendorItem") &&
             Bind(h, SetAdSequence, "EmuSetAdSequence") && Bind(h, SetVendorSequence, "EmuSetVendorSequence");
        ok = ok && Bind(h, HoldAway, "EmuHoldAway");
        ok = ok && Bind(h, SetRegistErrors, "EmuSetRegistErrors");
        ok = ok && Bind(h, SetFlashStuckBits, "EmuSetFlashStuckBits");
        if (!ok) {
            FreeLibrary(h);
            return false;
        }
        // Device arrival: optional.
        Bind(h, RegisterArrivalWindow, "EmuRegisterDeviceNotification");
        Bind(h, UnregisterArrivalWindow, "EmuUnregisterDeviceNotification");
        Bind(h, GetDeviceNotificationCount, "EmuGetDeviceNotificationCount");
        Bind(h, SetUsbIds, "EmuSetUsbIds");
        Bind(h, SetLocalName, "EmuSetLocalName");
        Bind(h, DescribeScenario, "EmuDescribeScenario");
        Bind(h, GetBusFaults, "EmuGetBusFaults");
        Bind(h, SetSilent, "EmuSetSilent");
        Bind(h, SetBadPixels, "EmuSetBadPixels");
        m_hSti = h;
        return true;
    }

    // The log entries of one kind (EMU_LOG_ESCAPE, ...), oldest first.
    std::vector<EmuLogEntry> Entries(DWORD kind) const
    {
        std::vector<EmuLogEntry> out;
        for (DWORD i = 0, n = GetLogCount(); i < n; ++i) {
            EmuLogEntry e;
            if (GetLogEntry(i, &e) && e.kind == kind)
                out.push_back(e);
        }
        return out;
    }

    // One data field (EMU_DATA_OUT, EMU_DATA_REPLY_IN) of log entry `index`.
    std::vector<BYTE> Data(DWORD index, DWORD which) const
    {
        std::vector<BYTE> v(GetLogData(index, which, NULL, 0));
        if (!v.empty())
            GetLogData(index, which, v.data(), (DWORD)v.size());
        return v;
    }

    // A vendor item whole; empty for an unknown name.
    std::vector<BYTE> VendorItem(const char* name) const
    {
        std::vector<BYTE> v(GetVendorItem(name, NULL, 0));
        if (!v.empty())
            GetVendorItem(name, v.data(), (DWORD)v.size());
        return v;
    }

    // Points the emulated scanner of this process (and of its children) at
    // the state file `path`; takes effect before the stand-in's first use.
    static bool SetStatePath(LPCWSTR path) { return SetEnvironmentVariableW(L"TX_EMU_STATE", path) != FALSE; }

    static void UsePrivateStateUnlessSet()
    {
        WCHAR existing[4];
        if (GetEnvironmentVariableW(L"TX_EMU_STATE", existing, 4) != 0)
            return;
        WCHAR dir[MAX_PATH];
        DWORD n = GetTempPathW(MAX_PATH, dir);
        if (n == 0 || n + 48 >= MAX_PATH)
            return;
        WCHAR path[MAX_PATH];
        wsprintfW(path, L"%sTxEmu-%lu-%lu.state", dir, (unsigned long)GetCurrentProcessId(),
                  (unsigned long)GetTickCount());
        SetStatePath(path);
    }

    // ---- bad pixels: the first `count` readout pixels of one side (0 front,
    // 1 back) and colour (0 red, 1 green, 2 blue) give no light. Null when
    // the stand-in lacks it.
    typedef BOOL(__cdecl* PFN_EmuSetBadPixels)(DWORD side, DWORD colour, DWORD count);
    PFN_EmuSetBadPixels SetBadPixels = nullptr;
    // ---- end of bad pixels

private:
    template <class F>
    static bool Bind(HMODULE h, F& fn, const char* name)
    {
        fn = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(h, name)));
        return fn != nullptr;
    }

    HMODULE m_hSti = nullptr;
};

// ---- sensor types: each side's physical sensor, 0 (readout pixels 0 to 8
// get no light) or 2 (none masked, the default). Needs the stand-in loaded
// (CEmuControl::Load); false without it or for a side above 1.
typedef BOOL(__cdecl* PFN_EmuSetSensorType)(DWORD side, DWORD type);

// An export of the loaded stand-in, or null.
template <class F>
inline F FindEmuExport(const char* name)
{
    HMODULE h = GetModuleHandleW(L"sti.dll");
    return h ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(h, name))) : nullptr;
}

inline bool SetEmuSensorType(DWORD side, DWORD type)
{
    PFN_EmuSetSensorType fn = FindEmuExport<PFN_EmuSetSensorType>("EmuSetSensorType");
    return fn && fn(side, type) != FALSE;
}

// ---- arrival names in lower case ("\\?\usb#vid_1a2b&pid_3c4d#..."), and
// counter-page writes answered good but not kept (a write that never
// reached the flash). Need the stand-in loaded (CEmuControl::Load); false
// without it. EmuReset clears both.
typedef void(__cdecl* PFN_EmuSetFlag)(BOOL on);
inline bool SetEmuFlag(const char* pszExport, BOOL on)
{
    HMODULE h = GetModuleHandleW(L"sti.dll");
    PFN_EmuSetFlag fn =
        h ? reinterpret_cast<PFN_EmuSetFlag>(reinterpret_cast<void*>(GetProcAddress(h, pszExport))) : nullptr;
    if (!fn)
        return false;
    fn(on);
    return true;
}
inline bool SetEmuArrivalNameLowerCase(BOOL on)
{
    return SetEmuFlag("EmuSetArrivalNameLowerCase", on);
}
inline bool SetEmuCounterWriteDropped(BOOL on)
{
    return SetEmuFlag("EmuSetCounterWriteDropped", on);
}
// ---- end of arrival names and dropped counter-page writes
// ---- bright adjustment line: window FD (the adjustment line, scan code 509)
// exposes `factor` times longer (1: normal). Needs the stand-in loaded; false
// without it or for a factor above 64.
typedef BOOL(__cdecl* PFN_EmuSetBrightWindow)(DWORD factor);
inline bool SetEmuBrightWindow(DWORD factor)
{
    HMODULE h = GetModuleHandleW(L"sti.dll");
    PFN_EmuSetBrightWindow fn =
        h ? reinterpret_cast<PFN_EmuSetBrightWindow>(reinterpret_cast<void*>(GetProcAddress(h, "EmuSetBrightWindow")))
          : nullptr;
    return fn && fn(factor) != FALSE;
}
// ---- window exposure: the lit special window FD or FE reads `percent`
// percent as bright (100: as the lamps light it), capped at full scale.
// Needs the stand-in loaded; false without it or for another window.
typedef BOOL(__cdecl* PFN_EmuSetWindowExposure)(BYTE window, DWORD percent);
inline bool SetEmuWindowExposure(BYTE window, DWORD percent)
{
    PFN_EmuSetWindowExposure fn = FindEmuExport<PFN_EmuSetWindowExposure>("EmuSetWindowExposure");
    return fn && fn(window, percent) != FALSE;
}
// ---- end of window exposure
