// The emulated scanner's controls: every row is one control, written here
// only. No include guard: each user defines the two row macros, includes
// this file, and gets what it needs from the rows:
//
//   EMU_CONTROL(Name, result, (parameters), verb)  a control of sti.dll
//   EMU_COMMAND(verb)                              an emuctl verb built on
//                                                  other controls
//
// where verb is EMU_NO_VERB or EMU_VERB("verbs", "synopsis", "help",
// Handler): the emuctl command (several space-separated verbs may share a
// row), its usage line, its help (further lines after '\n') and the emuctl
// function that parses its arguments (emulator/emuctl/EmuCtlCommands.cpp).
//
// From these rows sti.dll exports `Emu<Name>` (emulator/sti/
// EmuControlExports.h; the functions live beside it and apply the control to
// the shared device state), CEmuControl binds the member `Name` of type
// `PFN_Emu<Name>` (EmuControl.h), and emuctl lists its verbs and help in
// the order below. A new control is a new row, its function in sti.dll and,
// when it has a verb, its emuctl handler.

#ifndef EMU_NO_VERB
#define EMU_NO_VERB
#endif

// ---- the emuctl verbs, in the order `emuctl help` lists them

// The scenario as "name: value" lines (what emuctl show prints): answers
// the size with its terminating zero and copies up to size bytes.
EMU_CONTROL(DescribeScenario, DWORD, (char* buffer, DWORD size),
            EMU_VERB("show", "show", "the scenario, one \"name: value\" a line", Show))
// Every escape, open, lock and release in order (see GetLogCount).
EMU_CONTROL(GetLogEntry, BOOL, (DWORD index, EmuLogEntry* entry),
            EMU_VERB("log", "log [count]", "the command log (the last count entries)", Log))
EMU_CONTROL(ClearLog, void, (void), EMU_VERB("clear-log", "clear-log", "empties the command log", ClearLog))
// Device back to factory state: present, identity "TARVO" "TX-K480II"
// "1.00", no planned faults, empty log.
EMU_CONTROL(Reset, void, (void), EMU_VERB("reset", "reset", "a scanner fresh from the factory, present", Reset))
// Absent: not listed, CreateDevice fails and every escape of an open
// device object fails; a restart under way is cut off. Present again
// after that: switched on anew, the scanner runs its main firmware, or its
// boot program while a load cut short left the main firmware incomplete.
EMU_CONTROL(SetPresent, void, (BOOL present),
            EMU_VERB("unplug plug", "unplug | plug",
                     "takes the scanner off the bus, brings it back: switched\n"
                     "off and on, it starts the main firmware of its flash",
                     Plug))
EMU_COMMAND(EMU_VERB("model", "model <TX-K480II|TX-K480|K-480>", "the USB ids and listing name it comes back under",
                     Model))
// USB ids in the interface names of its arrival announcements.
EMU_CONTROL(SetUsbIds, void, (WORD vendorId, WORD productId),
            EMU_VERB("usb-ids", "usb-ids <vendor> <product>", "USB ids (hex) of its arrival announcements", UsbIds))
// The device's local name in the listing (another model's, such as
// "TARVO TX-K480 USB"); null or empty: the current model's. FALSE for a
// name too long.
EMU_CONTROL(SetLocalName, BOOL, (const char* name),
            EMU_VERB("local-name", "local-name <name | ->", "its name in the device list (-: the current model's)",
                     LocalName))
// A revision ending in "B" makes the boot program answer: it refuses
// INQUIRY page F0.
EMU_CONTROL(SetIdentity, BOOL, (const char* vendor, const char* product, const char* revision),
            EMU_VERB("identity", "identity <vendor> <product> <revision>", "what INQUIRY answers", Identity))
// Still-image bus. The device list, the listing count and the
// interface-type and lock faults live in the shared device state: set in
// one process, every process sees them. Reset (or ListScanner) brings back
// the one emulated scanner. Every listed device opens onto the same device
// model. ClearDevices: an empty bus, GetDeviceList names nothing.
EMU_CONTROL(ClearDevices, void, (void),
            EMU_VERB("devices", "devices none|scanner", "the device list: empty, or the one emulated scanner",
                     Devices))
// Appends a device (the first call after Reset replaces the scanner's
// entry); FALSE for a missing or too long name, or past 64 devices.
EMU_CONTROL(AddDevice, BOOL, (const WCHAR* internalName, const WCHAR* localName, DWORD flags),
            EMU_VERB("add-device", "add-device <internal-name> <local-name> [create-fails]",
                     "lists one more device (the first replaces the\n"
                     "scanner); create-fails: listed, but not openable",
                     AddDevice))
// GetDeviceList calls since Reset, of every process.
EMU_CONTROL(GetListingCount, DWORD, (void),
            EMU_VERB("listings", "listings", "how many device lists every process asked for", Listings))
// Escape 2 (interface type) fails with E_FAIL while set.
EMU_CONTROL(SetInterfaceTypeFails, void, (BOOL fails),
            EMU_VERB("interface-type-fails", "interface-type-fails [on|off]",
                     "the driver cannot tell its interface type (without\non or off: whether it is set)", BusFault))
// LockDevice fails at once with STIERR_DEVICE_LOCKED while set, as when
// another program holds the device past the caller's time-out. Without
// it the lock is the driver's own: one device object of any process
// holds it at a time, LockDevice elsewhere waits up to its time-out and
// then answers STIERR_DEVICE_LOCKED, and a process that ends gives up
// what it held. DescribeScenario names the holder ("lock-holder: <pid>
// <program>", or "none"); Reset leaves the lock with its holder.
EMU_CONTROL(SetLockFails, void, (BOOL fails),
            EMU_VERB("lock-fails", "lock-fails [on|off]",
                     "locking the scanner fails at once, as while another\n"
                     "program holds it (without on or off: whether set)",
                     BusFault))
EMU_COMMAND(EMU_VERB("aspi-bus", "aspi-bus <support> <adapter>:<target> <missing> async|sync",
                     "the ASPI library's bus: its support answer (hex, the\n"
                     "low byte counts the adapters), where the scanner\n"
                     "answers, the adapters gone (hex, bit n: adapter n),\n"
                     "and whether requests complete on another thread",
                     AspiBus))
// The scanner behind a removable drive takes commands and never answers
// them (RemovableResponder::SetSilent of any process).
EMU_CONTROL(SetSilent, void, (BOOL silent),
            EMU_VERB("silent", "silent on|off",
                     "the scanner on a removable drive takes commands and\nnever answers them", Silent))
// As InjectSense, after `skip` such blocks have run: a fault mid-way
// through a run of commands, whatever the run's speed.
EMU_CONTROL(InjectSenseAfter, void, (int opcode, DWORD skip, BYTE key, BYTE asc, BYTE ascq, DWORD count),
            EMU_VERB("fault", "fault <target> <key>/<asc>/<ascq> [count <n>] [after <n>]",
                     "the next n commands of the target fail with this\n"
                     "sense (hex), after n such commands have run;\n"
                     "targets: any, 28 (an operation code), vendor:55,\n"
                     "vendor:80:00AE, read:8C:01, write:8C:00",
                     Fault))
// The device leaves the bus, as when unplugged, right after the
// `after`-th block with this operation code (targets as InjectSense's)
// has run and been answered; plugging it back (SetPresent) ends it.
// ClearFaults drops a planned leaving too.
EMU_CONTROL(LeaveAfter, void, (int opcode, DWORD after),
            EMU_VERB("leave", "leave <target> after <n>",
                     "the scanner leaves the bus, as when unplugged,\nright after the n-th command of the target ran",
                     Leave))
EMU_CONTROL(ClearFaults, void, (void),
            EMU_VERB("clear-faults", "clear-faults", "drops every planned fault and leaving", ClearFaults))
// Sheets waiting in the feeder (a reset leaves 10); each feed (OBJECT
// POSITION 5 or a page of a SCAN) takes one and counts a document.
EMU_CONTROL(SetFeederSheets, void, (DWORD sheets),
            EMU_VERB("feeder", "feeder <sheets>", "sheets waiting in the feeder", Feeder))
// The feeder holds these sheets, the first fed first (FALSE for an unknown
// kind; pages: emulator/model/ScanPages.h). A page is the window's lines,
// or with the short-page flag of scan-mode page 0x32 (byte 10, 0x20) ends
// at the sheet's trailing edge.
EMU_CONTROL(SetSheets, BOOL, (const EmuSheet* sheets, DWORD count),
            EMU_VERB("sheets", "sheets <kind>[/<length>] ...",
                     "the feeder's first sheets: document, pattern,\nchart, regist-chart (length in 1/1200 inch)",
                     Sheets))
// Device pages (READ(10) data type and qualifier: 0x8C/0 counters, 0x8C/1
// settings, 0x84 key buffer, 0x8B card slot byte, 0x99 double feed).
// FeedDocuments moves the counts on as documents pass.
EMU_CONTROL(FeedDocuments, void, (DWORD count, BOOL throughCardSlot),
            EMU_VERB("feed", "feed <documents> [card]", "documents pass: the counters move on", Feed))
// A/D readings (16 bytes each, `count` of them) that FF 55 answers one
// per read, starting again at the first after the last; each also
// becomes the "adConverter" item. Count 0 ends the sequence.
EMU_CONTROL(SetAdSequence, BOOL, (const BYTE* readings, DWORD count),
            EMU_VERB("ad", "ad <reading> ...", "A/D readings (32 hex digits each), one per read", Ad))
// count values of size bytes that reads answer one per read, the last
// one staying: "sensorStatus" (4), "analogData" (128) or "motorSpeed"
// (2, the measured main-motor speed). Count 0 ends it.
EMU_CONTROL(SetVendorSequence, BOOL, (const char* name, const BYTE* values, DWORD size, DWORD count),
            EMU_VERB("sequence", "sequence <item> <value> ...",
                     "values (hex) reads of sensorStatus, analogData or\nmotorSpeed answer in turn, the last one staying",
                     Sequence))
// TRUE: a device that restarts stays off the bus, however long, until
// FALSE; then it comes back once its restart time is over.
EMU_CONTROL(HoldAway, void, (BOOL hold),
            EMU_VERB("hold", "hold on|off", "a restarting scanner stays off the bus until off", Hold))
// A restart (FF 65, FF 66) or reselect (FF C7) takes the device off the
// bus for this long (1500 ms after a reset).
EMU_CONTROL(SetRestartTime, void, (DWORD milliseconds),
            EMU_VERB("restart-time", "restart-time <ms>", "how long a restart keeps it off the bus", RestartTime))
// A press that the next key-buffer READ answers in its event bits.
EMU_CONTROL(QueueKeyEvent, void, (BYTE eventBits),
            EMU_VERB("key", "key <event bits>", "a button press (hex) for the next key-buffer read", Key))
// A button held down, so the key buffer never reads empty.
EMU_CONTROL(SetKeyHeld, void, (BOOL held), EMU_VERB("key-held", "key-held on|off", "a button held down", KeyHeld))
EMU_COMMAND(EMU_VERB("help", "help", "this list", Help))

// ---- controls the tests use alone

// The next `count` blocks with this operation code (EMU_ANY_OPCODE: any;
// EMU_VENDOR_COMMAND(code): vendor blocks FF 00 code only) fail with this
// sense; the REQUEST SENSE that follows answers it.
EMU_CONTROL(InjectSense, void, (int opcode, BYTE key, BYTE asc, BYTE ascq, DWORD count), EMU_NO_VERB)
EMU_CONTROL(SetDeviceStatus, void, (DWORD status), EMU_NO_VERB)
EMU_CONTROL(SetInterfaceType, void, (DWORD type), EMU_NO_VERB)
EMU_CONTROL(GetLogCount, DWORD, (void), EMU_NO_VERB)
// Copies up to size bytes of one data field (EMU_DATA_OUT,
// EMU_DATA_REPLY_IN); answers the number of bytes kept.
EMU_CONTROL(GetLogData, DWORD, (DWORD index, DWORD which, BYTE* buffer, DWORD size), EMU_NO_VERB)
// Answers the page size and copies up to size bytes.
EMU_CONTROL(GetPage, DWORD, (BYTE type, BYTE qualifier, BYTE* buffer, DWORD size), EMU_NO_VERB)
// Takes a whole page.
EMU_CONTROL(SetPage, BOOL, (BYTE type, BYTE qualifier, const BYTE* data, DWORD size), EMU_NO_VERB)
// Back to the one emulated scanner, as after Reset.
EMU_CONTROL(ListScanner, void, (void), EMU_NO_VERB)
// Whether SetInterfaceTypeFails and SetLockFails are set (either pointer
// may be null).
EMU_CONTROL(GetBusFaults, void, (BOOL* interfaceTypeFails, BOOL* lockFails), EMU_NO_VERB)
// The feeder and whether a sheet waits at the scan position.
EMU_CONTROL(GetPaperPath, void, (DWORD* feederSheets, BOOL* sheetInPath), EMU_NO_VERB)
// The next READ(10) ends with no data and the incorrect-length sense with
// this residue.
EMU_CONTROL(InjectIncorrectLength, void, (DWORD residue), EMU_NO_VERB)
// Every 12-bit read delivers (7k + 1000p + 2000s + y) mod 4096 at readout
// pixel k.
EMU_CONTROL(SetReadoutPattern, void, (BOOL on), EMU_NO_VERB)
// The next page ends this many bytes early.
EMU_CONTROL(CutPage, void, (DWORD bytes), EMU_NO_VERB)
// Image READ number `block` (from 0) of the next page fails with this
// sense and ends the scan.
EMU_CONTROL(FailImageRead, void, (DWORD block, BYTE key, BYTE asc, BYTE ascq), EMU_NO_VERB)
// The sensors' physics (12-bit special windows and sheets): noise on or
// off, a side (0 front, 1 back) whose output is stuck at a level (0:
// disconnected; negative: working again), a side whose LEDs give no light.
EMU_CONTROL(SetImagingNoise, void, (BOOL on), EMU_NO_VERB)
EMU_CONTROL(SetSideStuck, BOOL, (DWORD side, int level), EMU_NO_VERB)
EMU_CONTROL(SetSideWithoutLight, BOOL, (DWORD side, BOOL dark), EMU_NO_VERB)
// Flash (main: 0x10000000, 32 MiB; sub: 0x8000/0x8000, 0x104000/0xC000;
// erased bytes 0xFF). GetFlash copies size bytes out, SetFlash puts bytes
// in as they are (no erase needed); both FALSE for a range not wholly
// inside one area.
EMU_CONTROL(GetFlash, BOOL, (DWORD address, BYTE* buffer, DWORD size), EMU_NO_VERB)
EMU_CONTROL(SetFlash, BOOL, (DWORD address, const BYTE* data, DWORD size), EMU_NO_VERB)
// Component `index` of the FF CF table (index = count appends; a null name
// ends the table there).
EMU_CONTROL(SetDeviceVersion, BOOL, (DWORD index, const char* name, const char* version), EMU_NO_VERB)
// FF FC blocks taken since the reset.
EMU_CONTROL(GetInitializeCount, DWORD, (void), EMU_NO_VERB)
// The next `count` blocks with this operation code (EMU_ANY_OPCODE: any)
// fail with 4/80/04 and RECEIVE DIAGNOSTIC answers `code` (0xE20 main
// motor, 0xE30 pickup motor, 0xE35 flatbed motor, 0xE44 ultrasonic sensor)
// until the next reset.
EMU_CONTROL(InjectHardwareFault, void, (int opcode, DWORD code, DWORD count), EMU_NO_VERB)
// The MODE SELECT measurement unit (0 until set) and RESERVE UNIT.
EMU_CONTROL(GetUnitState, void, (DWORD* measurementUnit, BOOL* reserved), EMU_NO_VERB)
// FALSE: a main firmware that refuses page F0.
EMU_CONTROL(SetDeviceInfoPage, void, (BOOL answered), EMU_NO_VERB)
// Vendor items as the device keeps them, multi-byte values big-endian
// (emulator/model/VendorCommands.cpp lists them): "mainMotor", "pickMotor"
// (speed u16, flag bits), "pickMotorStep", "flatBedMotor", "switches",
// "led", "sensorStatus", "adConverter", "analogData", "dfdParameters",
// "dfdMode", "resist", "imprinterResist", "feedSensorLevel", "scaling",
// "controlPage", "infraredDfd", "cardMovement", "dummyResolution",
// "dummyScan", "adjustData" (E0/E1), "lightAdjust" (FF 1E/1F), "status",
// "shadingBusy", "imprinterStatus", "imprinterFlush", "paperOut" (u32
// count), "scanMode30/32/34/36" (header and page), "delay" (FF B0/B1, one
// count per scan mode), "dfdWave" (kind 0x80 code 0xFF, 1024 bytes).
// GetVendorItem answers the item's size (0 for an unknown name) and copies
// up to size bytes; SetVendorItem takes the whole item.
EMU_CONTROL(GetVendorItem, DWORD, (const char* name, BYTE* buffer, DWORD size), EMU_NO_VERB)
EMU_CONTROL(SetVendorItem, BOOL, (const char* name, const BYTE* data, DWORD size), EMU_NO_VERB)
// Registration: the unit's errors H* and O* (1/600 inch) that, with the
// stored resist pair (a, b), place a registration chart on its 8-bit
// page: (-b - H*) x Y/600 lines of empty path (230) before the sheet (20)
// and, with the short-page flag, (a - O*) x Y/600 after it.
EMU_CONTROL(SetRegistErrors, BOOL, (int errorH, int errorO), EMU_NO_VERB)
// A flash byte whose `mask` bits no write can clear (mask 0: none).
EMU_CONTROL(SetFlashStuckBits, BOOL, (DWORD address, BYTE mask), EMU_NO_VERB)
// Registrations of arrival windows still open.
EMU_CONTROL(GetDeviceNotificationCount, DWORD, (void), EMU_NO_VERB)
// The first `count` readout pixels of one side (0 front, 1 back) and
// colour (0 red, 1 green, 2 blue) give no light.
EMU_CONTROL(SetBadPixels, BOOL, (DWORD side, DWORD colour, DWORD count), EMU_NO_VERB)
// Each side's physical sensor, 0 (readout pixels 0 to 8 get no light) or 2
// (none masked, the default); FALSE for a side above 1.
EMU_CONTROL(SetSensorType, BOOL, (DWORD side, DWORD type), EMU_NO_VERB)
// Arrival names in lower case ("\\?\usb#vid_1a2b&pid_3c4d#..."); Reset
// clears it.
EMU_CONTROL(SetArrivalNameLowerCase, void, (BOOL lowerCase), EMU_NO_VERB)
// Counter-page writes answered good but not kept (a write that never
// reached the flash); Reset clears it.
EMU_CONTROL(SetCounterWriteDropped, void, (BOOL dropped), EMU_NO_VERB)
// Window FD (the adjustment line, scan code 509) exposes `factor` times
// longer (1: normal); FALSE for a factor above 64.
EMU_CONTROL(SetBrightWindow, BOOL, (DWORD factor), EMU_NO_VERB)
// The lit special window FD or FE reads `percent` percent as bright (100:
// as the lamps light it), capped at full scale; FALSE for another window.
EMU_CONTROL(SetWindowExposure, BOOL, (BYTE window, DWORD percent), EMU_NO_VERB)
