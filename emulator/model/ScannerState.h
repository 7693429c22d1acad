#pragma once
// Everything the emulated scanner remembers, in one object that can be
// written to bytes and read back: the device itself, the faults tests have
// planned for it and the log of what reached it. Every process that talks to
// "the" scanner must see the same object, so it is only ever changed inside
// a StateStore transaction.
#include "ScanPages.h"
#include "ScsiTypes.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace txemu {

struct DeviceIdentity {
    std::string vendor = "TARVO";       // INQUIRY bytes 8-15
    std::string product = "TX-K480II";  // INQUIRY bytes 16-31
    std::string revision = "1.00";      // INQUIRY bytes 32-35; "B" last = boot program
};

// The boot (firmware-loader) program answers: its revision ends in "B" in
// the last place of the 4-byte field. It refuses the device-information
// page and the commands only the main firmware knows.
bool IsBootProgram(const DeviceIdentity& identity);

// ---- Device pages (READ(10)/WRITE(10) data types 0x84, 0x8B, 0x8C, 0x99) ----
// Whole pages as the device keeps them; fields big-endian as DevicePages.h
// lays them out.
struct PageState {
    std::vector<uint8_t> counter;      // CounterPage, 128 bytes
    std::vector<uint8_t> settings;     // DeviceSettingsPage, 128 bytes
    std::vector<uint8_t> keyBuffer;    // KeyBuffer as last written, 8 bytes
    std::deque<uint8_t> keyEvents;     // event bits of presses not yet read
    uint8_t cardSlot = 0;              // CardSlotStatus
    std::vector<uint8_t> doubleFeed;   // double-feed data page, 16 bytes
    bool counterWriteDropped = false;  // counter-page writes answered good, not kept

    PageState();  // a good unit fresh from the factory
};
bool PageSizesValid(const PageState& pages);
// ---- end of device pages ----

// ---- Scanning (SET WINDOW, SCAN, OBJECT POSITION, image READ) ----
// The paper path and the scan in progress. Images are not stored: their
// bytes are made from the window and the read position as they are read.
struct ScanState {
    uint32_t feederSheets = 10;            // sheets waiting in the feeder
    bool sheetInPath = false;              // fed and waiting at the scan position
    std::vector<uint8_t> windows[2];       // window descriptors as set; empty: never set
    bool active = false;                   // a SCAN started and not finished
    bool special = false;                  // a read without a document (window FD-FF)
    uint8_t sides = 1;                     // windows scanned together per line
    bool pageOpen = false;                 // a page is being read
    uint32_t lineBytes = 0;                // bytes of one image line (all sides)
    uint32_t lines = 0;                    // lines of one page
    uint64_t pageSent = 0;                 // bytes of the open page already read
    uint32_t pagesRead = 0;                // pages finished since the SCAN
    ScanPageState page;                    // sheet kinds, page content and page faults
};
// ---- end of scanning ----

// ---- Flash, memory, checksums, device versions, restarts (FlashCommands.cpp) ----
// Flash and memory are sparse: only pages ever written are kept; a missing
// flash page is erased (0xFF), a missing memory page reads 0.
struct FlashState {
    std::map<uint32_t, std::vector<uint8_t>> flashPages;   // page address -> bytes
    std::map<uint32_t, std::vector<uint8_t>> memoryPages;  // page address -> bytes
    bool checksumSet = false;             // FF B2 named a range
    uint32_t checksumFirst = 0;
    uint32_t checksumLast = 0;
    // Components FF CF answers, by index: name, version.
    std::vector<std::pair<std::string, std::string>> versions;
    uint32_t restartTimeMs = 1500;        // off the bus after a restart or reselect
    uint64_t backAtMs = 0;                // off the bus until then (0: not restarting)
    bool backInBoot = false;              // program it comes back in
    bool holdAway = false;                // a test keeps it off the bus until it lets go
    std::string otherRevision;            // revision of the program not running; empty: not known
    uint32_t initializeCount = 0;         // FF FC received
    // A flash cell whose bits stay set whatever is written (erase sets them).
    uint32_t stuckAddress = 0;
    uint8_t stuckMask = 0;                // 0: no stuck bit
    // Sectors of the main firmware that the boot program erased and has not
    // programmed whole since: sector address -> the runs [first, end) of
    // the sector (offsets) programmed as sent so far, in order, merged.
    // While one is open the main firmware is incomplete and is not started.
    std::map<uint32_t, std::vector<std::pair<uint32_t, uint32_t>>> openSectors;

    // Not stored: the flash pages changed (written or erased) since the
    // store last saved them, so that it writes only those. A state made
    // afresh counts as changed throughout.
    std::set<uint32_t> changedPages;
    bool allPagesChanged = true;

    FlashState();  // the component table of a good unit
};
// ---- end of flash, memory, checksums, device versions, restarts ----

// ---- Vendor commands: motors, switches, LED, sensors, parameters, light
// data, status, imprinter, scan-mode pages (VendorCommands.cpp) ----
// Registers and pages as the device keeps them, each a run of bytes in the
// layout the commands move them (multi-byte values big-endian). Tests read
// and script them by name (VendorItems lists names and sizes).
enum class VendorItem : uint8_t {
    MainMotor, PickMotor, PickMotorStep, FlatBedMotor, Switches, Led, SensorStatus, AdConverter,
    AnalogData, DfdParameters, DfdMode, Resist, ImprinterResist, FeedSensorLevel, Scaling, ControlPage,
    InfraredDfd, CardMovement, DummyResolution, DummyScan, AdjustData, LightAdjust, Status, ShadingBusy,
    ImprinterStatus, ImprinterFlush, PaperOut, ScanMode30, ScanMode32, ScanMode34, ScanMode36,
    DelayData, DfdWave,
    Count
};
const size_t VendorItemCount = (size_t)VendorItem::Count;

struct VendorState {
    std::vector<uint8_t> items[VendorItemCount];
    // A/D readings (16 bytes each) that FF 55 answers one per read, over and
    // over; empty: the A/D item is answered as it stands.
    std::vector<uint8_t> adSequence;
    uint32_t adNext = 0;  // reading the next FF 55 answers
    // Values that reads answer one per read ("sensorStatus", "analogData",
    // "motorSpeed": the measured speed), the last one staying once all
    // have been read.
    struct Sequence {
        std::vector<uint8_t> values;
        uint32_t size = 0;  // bytes per value
        uint32_t next = 0;
    };
    std::map<std::string, Sequence> sequences;

    VendorState();  // a good unit: motors stopped, LEDs off, adjusted values
    std::vector<uint8_t>& Item(VendorItem id) { return items[(size_t)id]; }
    const std::vector<uint8_t>& Item(VendorItem id) const { return items[(size_t)id]; }
};
// ---- end of vendor commands ----

// ---- Identification, diagnosis and unit control (DiagnosticCommands.cpp) ----
struct DiagnosticState {
    uint32_t hardwareError = 0;       // code RECEIVE DIAGNOSTIC answers (0: none)
    bool keyHeld = false;             // a button held down: every key-buffer read shows a press
    uint16_t measurementUnit = 0;     // MODE SELECT page 3; 0 until set
    bool reserved = false;            // RESERVE UNIT not yet released
    bool deviceInfoPage = true;       // false: a main firmware without INQUIRY page F0
};
// ---- end of identification, diagnosis and unit control ----

// ---- The scanner on the bus, as every process sees it: the USB ids and
// listing name it arrives under (another model's, say), a count of its
// comings and goings, so that each process can announce every one of them
// to its own windows, however quickly they follow each other, the device
// list a test or emuctl scripted in place of the one scanner, the
// still-image driver's planned failures and the count of listings every
// process asked for.
struct ListedDevice {
    std::string internalName;  // UTF-8, as the names of the list are wide
    std::string localName;
    bool createFails = false;  // listed, but opening it is refused
};
// A scripted list holds at most this many devices.
const uint32_t MaxListedDevices = 64;
struct BusState {
    uint16_t vendorId;
    uint16_t productId;
    std::string localName;       // the listing's local name; empty: the current model's
    bool lowerCaseName = false;  // the announced interface name in lower case
    uint32_t presenceChanges = 0;
    // Scripted: the list names these devices, in this order (none at all
    // when empty); else it names the one emulated scanner.
    bool scripted = false;
    std::vector<ListedDevice> listed;
    uint32_t listings = 0;             // GetDeviceList calls since the last reset, in every process
    bool interfaceTypeFails = false;   // escape 2 fails, as a driver that cannot tell its interface
    bool lockFails = false;            // LockDevice fails at once, as when another program holds it
    // Who holds the driver's lock on the device: written by the holder once
    // it has the lock and cleared before it lets go (the lock itself is a
    // named kernel object, StateObjectName "TxEmuDeviceLock", which a
    // process that ends gives up). pid 0: nobody.
    uint32_t lockHolderPid = 0;
    std::string lockHolderProgram;     // the holder's program file, without its folder

    BusState();
};
// ---- end of the scanner on the bus

// ---- The SCSI bus the ASPI library stand-in leads to: what its support
// call answers (the low byte counts the host adapters), where the scanner
// answers, adapters that stopped answering, as after a card was removed,
// and whether a request with an event completes on another thread.
struct ScsiBusState {
    uint32_t supportInfo = 0x0104;  // status 1, four host adapters
    int32_t adapter = 2;
    int32_t target = 5;
    uint32_t missingAdapters = 0;   // bit n: adapter n does not answer
    bool async = true;

    int AdapterCount() const { return (int)(supportInfo & 0xFF); }
    // An adapter the support answer counts and that has not gone away.
    bool Answers(int ha) const
    {
        return ha >= 0 && ha < AdapterCount() && !(ha < 32 && (missingAdapters >> ha) & 1u);
    }
};
// ---- end of the SCSI bus

struct DeviceState {
    DeviceIdentity identity;
    bool present = true;               // on the bus: listed and openable (change through SetPresence)
    BusState bus;
    ScsiBusState scsiBus;
    SenseData pendingSense;            // answered by the next REQUEST SENSE
    uint32_t interfaceType = 1;        // escape 2; 1 is USB
    uint32_t usbCommandSequence = 0;   // last value of escape 3
    uint32_t deviceStatus = 0;         // escape 0x8001
    PageState pages;
    ScanState scan;
    FlashState flash;
    VendorState vendor;
    DiagnosticState diagnostics;
    ImagingState imaging;              // the light model's faults (LightModel.h)
    // Takes commands and never answers them: the removable drive's command
    // records stay pending.
    bool silent = false;
};

// A planned failure: after `skip` commands with this operation code (or any
// code when opcode < 0) have run, the next `count` of them end with this
// sense instead of running. With
// VendorFaultFlag set, only vendor blocks FF 00 <low byte> are meant.
const int VendorFaultFlag = 0x100;
// With VendorParameterFaultFlag set, only the kind-and-code vendor command of
// kind (bits 16-23) and code (bits 0-15) is meant.
const int VendorParameterFaultFlag = 0x10000000;
// With TransferPageFaultFlag set, only READ(10) or WRITE(10) (bits 16-23) of
// one page, its data type (bits 8-15) and qualifier (bits 0-7), is meant.
const int TransferPageFaultFlag = 0x20000000;
// A leaving fault (leave set) fails nothing: the device answers the command
// that uses up its skip and then leaves the bus, as when it is unplugged
// right after that command; it stays away until it is plugged back.
struct InjectedFault {
    int opcode = -1;
    SenseData sense;
    uint32_t count = 1;
    uint32_t skip = 0;
    bool leave = false;
};

// What happened at the device's door.
enum class LogKind : uint32_t {
    Escape = 1,
    CreateDevice = 2,
    ReleaseDevice = 3,
    Lock = 4,
    Unlock = 5,
};

// The data area of a read as the host handed it in. A host presets at most
// a few marks in an otherwise zeroed area, so the log keeps the area's
// length and its non-zero bytes instead of a copy of it.
struct ReplyArea {
    uint32_t length = 0;
    std::vector<std::pair<uint32_t, uint8_t>> marks;  // offset, byte

    static ReplyArea Of(const uint8_t* area, size_t length);
    std::vector<uint8_t> Bytes() const;
};
// Non-zero bytes a reply area keeps.
const size_t MaxReplyMarks = 256;

// Escape record forms.
enum class RecordForm : uint32_t { None = 0, Packed = 1, ByReference = 2 };

struct LogRecord {
    LogKind kind = LogKind::Escape;
    uint32_t escapeCode = 0;
    RecordForm form = RecordForm::None;
    uint32_t inputSize = 0;   // escape input size as passed
    uint32_t outputSize = 0;  // escape output size as passed
    uint32_t value = 0;       // escape 3 value, lock time-out
    int32_t result = 0;       // HRESULT answered to the caller
    uint32_t threadId = 0;    // the caller's thread
    // Escape 1 only:
    uint8_t cdb[16] = {};
    uint32_t cdbLength = 0;
    uint32_t mode = 0;
    uint32_t dataLength = 0;
    std::vector<uint8_t> dataOut;     // bytes sent (mode 2)
    ReplyArea replyIn;                // data area of the reply as it arrived (mode 1)
    bool good = true;
    SenseData sense;                  // of a failed command
    // Not stored. The file store marks the first and last entry it holds
    // before a transaction: a log cleared and refilled may reuse their
    // addresses, but not their marks.
    uint64_t storeMark = 0;
};


struct ScannerState {
    DeviceState device;
    std::vector<InjectedFault> faults;
    std::deque<LogRecord> log;
};

// Log entries kept; a full log drops its oldest LogDropChunk at once.
const size_t MaxLogRecords = 20000;
const size_t LogDropChunk = MaxLogRecords / 8;
// Bytes kept per data field of a log entry.
const size_t MaxLoggedData = 64 * 1024;

// Plans a failure of the next `count` commands with this operation code (any
// code when opcode < 0; VendorFaultFlag | code: one vendor command); a count
// of 0 plans nothing.
void PlanFault(ScannerState& state, int opcode, uint8_t key, uint8_t asc, uint8_t ascq, uint32_t count,
               uint32_t skip = 0);
// Plans the device's leaving the bus right after the `after`-th command with
// this operation code (targets as PlanFault's) has run; 0 plans nothing.
void PlanLeave(ScannerState& state, int opcode, uint32_t after);
// The device on or off the bus; every change is counted (BusState).
void SetPresence(DeviceState& device, bool present);

// Sets what INQUIRY names; false (nothing changed) when a field is missing
// or longer than its place in the INQUIRY data.
bool SetIdentity(DeviceIdentity& identity, const char* vendor, const char* product, const char* revision);

// Bytes of a state, and back (the layout: StateFormat.cpp). Deserialize leaves the state untouched and
// answers false for bytes it does not understand.
std::vector<uint8_t> SerializeState(const ScannerState& state);
bool DeserializeState(const std::vector<uint8_t>& bytes, ScannerState* state);

// The device and its planned faults without the flash pages and the log:
// what the file store keeps in one piece.
std::vector<uint8_t> SerializeCore(const ScannerState& state);
// Sets the device and faults of `state` from the bytes, keeping its flash
// pages and log; false (state untouched) for bytes it does not understand.
bool DeserializeCore(const std::vector<uint8_t>& bytes, ScannerState* state);

// One log entry's bytes, as SerializeState writes it (the file store keeps
// the log in a file of its own).
class ByteWriter;
class ByteReader;
void PutLogRecord(ByteWriter& w, const LogRecord& record);
bool GetLogRecord(ByteReader& r, LogRecord* record);

}  // namespace txemu
