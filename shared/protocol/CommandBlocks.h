#pragma once
// Constant templates of the scanner's command blocks and data pages, with
// the offsets of their fields. A command copies its template and patches
// the fields; every multi-byte field is big-endian. Shared by the tool, the
// property page, the plug-ins and the emulated scanner, so plain bytes only.
#include <cstddef>

namespace TxCdb {

// READ(10): data type at 2, qualifier at 5, 24-bit transfer length at 6.
// WRITE(10) has the same layout with operation code 0x2A.
inline constexpr unsigned char Read10[10] = {0x28, 0, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr size_t Read10DataType = 2;
inline constexpr size_t Read10Qualifier = 5;
inline constexpr size_t Read10Length = 6;

// The standard six-byte blocks every transport needs on its own: the probe
// of a SCSI bus (TEST UNIT READY, then INQUIRY for the 36 standard bytes)
// and the REQUEST SENSE that fetches the 14 bytes of fixed-format sense
// after a failed command.
inline constexpr unsigned char TestUnitReady[6] = {0x00, 0, 0, 0, 0, 0};
inline constexpr unsigned char Inquiry[6] = {0x12, 0, 0, 0, 0x24, 0};
inline constexpr unsigned char RequestSense[6] = {0x03, 0, 0, 0, 0x0E, 0};
inline constexpr size_t RequestSenseLength = RequestSense[4];

// SET WINDOW with its parameter-list length (52) already in bytes 6-8.
inline constexpr unsigned char SetWindow[10] = {0x24, 0, 0, 0, 0, 0, 0, 0, 0x34, 0};

// SET WINDOW parameter list: an 8-byte header giving the descriptor length
// 44, then one window descriptor of the SCSI-2 scanner class.
inline constexpr unsigned char SetWindowData[52] = {
    0, 0, 0, 0, 0, 0, 0, 0x2C,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x10, // 37: replaced by the sensor-mode byte of the scan setting
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
static_assert(SetWindowData[37] == 0x10, "window descriptor misaligned");
inline constexpr size_t SwDescriptorLength = 6; // BE16
inline constexpr size_t SwWindowId = 8;
inline constexpr size_t SwXResolution = 10;     // BE16, dots per inch
inline constexpr size_t SwYResolution = 12;     // BE16
inline constexpr size_t SwUpperLeftX = 14;      // BE32, 1/1200 inch
inline constexpr size_t SwUpperLeftY = 18;      // BE32
inline constexpr size_t SwWidth = 22;           // BE32
inline constexpr size_t SwLength = 26;          // BE32
inline constexpr size_t SwImageComposition = 33; // 2 grey, 5 colour
inline constexpr size_t SwBitsPerPixel = 34;
inline constexpr size_t SwSensorMode = 37;
inline constexpr size_t SwVendorFlags = 50;     // 8 or 0

// Scan-mode pages: a 4-byte mode-parameter header of zeros, then the page
// code at 4, the page length at 5 and the page's own bytes from 6.
inline constexpr size_t ModePageCode = 4;
inline constexpr size_t ModePageLength = 5;
inline constexpr unsigned char DefineScanModeData[20] = {0, 0, 0, 0, 0x32, 0x0E, 0, 0x01};
inline constexpr unsigned char DefineFilterScanModeData[20] = {0, 0, 0, 0, 0x36, 0x0E, 0, 0x03};
inline constexpr unsigned char DefineAddScanModeData[20] = {0, 0, 0, 0, 0x30, 0x0E};
inline constexpr unsigned char DefineImprinterScanModeData[90] = {0, 0, 0, 0, 0x34, 0x54};

// Pages whose template is all zero: the 128-byte service-data page (counter
// and settings pages), the analog page and the light-adjustment page.
inline constexpr unsigned char ServiceData[128] = {};
inline constexpr unsigned char AdjustData[40] = {};
inline constexpr unsigned char LightAdjMode[176] = {};

// ---- vendor commands: motors, sensors, parameters, light data, status ----
// The 0xFF family: sub-code at 2, the data length at 8 (bytes 6-8 a 24-bit
// length where a command patches it). A sub-code of the kind-and-code
// parameters is the kind, with a 24-bit code at 3.
inline constexpr unsigned char VendorFamily = 0xFF;
inline constexpr size_t VendorSubCode = 2;
inline constexpr size_t VendorQualifier = 4;   // BE16
inline constexpr size_t VendorCode = 3;        // 24-bit
inline constexpr size_t VendorLength = 6;      // 24-bit
inline constexpr unsigned char MainMotor[10] = {0xFF, 0, 0x50, 0, 0, 0, 0, 0, 0x03, 0};
inline constexpr unsigned char PickMotorStep[10] = {0xFF, 0, 0x5E, 0, 0, 0, 0, 0, 0x08, 0};
inline constexpr unsigned char PickMotor[10] = {0xFF, 0, 0x5E, 0, 0, 0, 0, 0, 0x03, 0};
inline constexpr unsigned char FlatBedMotor[10] = {0xFF, 0, 0x5F, 0, 0, 0, 0, 0, 0x03, 0};
inline constexpr unsigned char SetSwitch[10] = {0xFF, 0, 0x5F, 0, 0, 0, 0, 0, 0x01, 0};
inline constexpr unsigned char SetLED[10] = {0xFF, 0, 0x53, 0, 0, 0, 0, 0, 0x05, 0};
inline constexpr unsigned char ReadSensorStatus[10] = {0xFF, 0, 0x52, 0, 0, 0, 0, 0, 0x04, 0};
inline constexpr unsigned char ReadADConverter[10] = {0xFF, 0, 0x55, 0, 0, 0, 0, 0, 0x10, 0};
inline constexpr unsigned char ReadAnalogData[10] = {0xFF, 0, 0x29, 0, 0, 0, 0, 0, 0x80, 0};
inline constexpr unsigned char ReadDfdParameters[10] = {0xFF, 0, 0x20, 0, 0, 0, 0, 0, 0x40, 0};
inline constexpr unsigned char WriteDfdParameters[10] = {0xFF, 0, 0x21, 0, 0, 0, 0, 0, 0x40, 0};
inline constexpr unsigned char SetDfdMode[10] = {0xFF, 0, 0xC9, 0, 0, 0, 0, 0, 0x01, 0};
// Qualifier 1 (bytes 4-5) selects the imprinter's registration sensor.
inline constexpr unsigned char GetResistData[10] = {0xFF, 0, 0x47, 0, 0, 0, 0, 0, 0x04, 0};
inline constexpr unsigned char SetResistData[10] = {0xFF, 0, 0x48, 0, 0, 0, 0, 0, 0x04, 0};
inline constexpr unsigned char GetFeedSensorLevel[10] = {0xFF, 0, 0x4D, 0, 0, 0, 0, 0, 0x02, 0};
inline constexpr unsigned char SetFeedSensorLevel[10] = {0xFF, 0, 0x4E, 0, 0, 0, 0, 0, 0x02, 0};
inline constexpr unsigned char GetScalingAdjust[10] = {0xFF, 0, 0x43, 0, 0, 0, 0, 0, 0x02, 0};
inline constexpr unsigned char SetScalingAdjust[10] = {0xFF, 0, 0x44, 0, 0, 0, 0, 0, 0x02, 0};
inline constexpr unsigned char ReadControlPage[10] = {0xFF, 0, 0xAE, 0, 0, 0, 0, 0, 0x40, 0};
inline constexpr unsigned char WriteControlPage[10] = {0xFF, 0, 0xAF, 0, 0, 0, 0, 0, 0x40, 0};
inline constexpr unsigned char Parameter[10] = {0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr unsigned char ParameterKind = 0x80;
inline constexpr unsigned ParamGetInfraredDfd = 0x50;
inline constexpr unsigned ParamSetInfraredDfd = 0x51;
inline constexpr unsigned ParamGetDummyScan = 0x8C;
inline constexpr unsigned ParamSetDummyScan = 0x8D;
inline constexpr unsigned ParamGetCardMovement = 0xAC;
inline constexpr unsigned ParamSetCardMovement = 0xAD;
inline constexpr unsigned ParamGetMotorSpeed = 0xAE;
inline constexpr unsigned char GetDummyScanResolution[10] = {0xFF, 0, 0x4B, 0, 0, 0, 0, 0, 0x02, 0};
inline constexpr unsigned char SetDummyScanResolution[10] = {0xFF, 0, 0x4C, 0, 0, 0, 0, 0, 0x02, 0};
inline constexpr unsigned char ReadLightAdjustData[10] = {0xFF, 0, 0x1E, 0, 0, 0, 0, 0, 0xB0, 0};
inline constexpr unsigned char SaveLightAdjustData[10] = {0xFF, 0, 0x1F, 0, 0, 0, 0, 0, 0xB0, 0};
inline constexpr unsigned char ReadImprinterStatus[10] = {0xFF, 0, 0xD6, 0, 0, 0, 0, 0, 0x0A, 0};
inline constexpr unsigned char ImprinterFlush[10] = {0xFF, 0, 0xCC, 0, 0, 0, 0, 0, 0x01, 0};
// Analog page: E0 reads, E1 writes (qualifier 3 at bytes 4-5, length 40).
inline constexpr unsigned char ReadAdjustData[10] = {0xE0, 0, 0, 0, 0, 0x03, 0, 0, 0x28, 0};
inline constexpr unsigned char WriteAdjustData[10] = {0xE1, 0, 0, 0, 0, 0x03, 0, 0, 0x28, 0};
inline constexpr unsigned char StartShading[6] = {0xC2, 0, 0, 0, 0, 0};
inline constexpr unsigned char GetStatus[6] = {0xC5, 0, 0, 0, 0x08, 0};
// E9: qualifier BE16 at 4, 24-bit data length at 6.
inline constexpr unsigned char VendorE9[10] = {0xE9, 0, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr unsigned E9QualifierPaperOut = 3;
// Scan-mode pages: select (D6, data out) and sense (D5, page code at 2,
// data in), the list length at 4.
inline constexpr unsigned char SelectScanMode[6] = {0xD6, 0x10, 0, 0, 0x14, 0};
inline constexpr unsigned char SenseScanMode[6] = {0xD5, 0x10, 0x32, 0, 0x14, 0};
inline constexpr size_t ScanModePage = 2;
inline constexpr size_t ScanModeListLength = 4;
// ---- end of vendor commands ----

// ---- scanner core: identification and hardware diagnosis ----
// INQUIRY of the vendor page F0 (device information, 30 bytes); the boot
// program does not answer it.
inline constexpr unsigned char InquiryDeviceInfo[6] = {0x12, 0x01, 0xF0, 0, 0x1E, 0};
// RECEIVE DIAGNOSTIC: 8 bytes, the hardware-error code at 4.
inline constexpr unsigned char ReceiveDiagnostic[6] = {0x1C, 0, 0, 0, 0x08, 0};
// ---- end of scanner core ----

// ---- standard and scan commands ----
// MODE SELECT of the measurement-unit page (03, length 6): the unit, in
// divisions per inch, at 8 of the 12-byte parameter list.
inline constexpr unsigned char ModeSelect[6] = {0x15, 0x10, 0, 0, 0x0C, 0};
inline constexpr unsigned char ModeSelectData[12] = {0, 0, 0, 0, 0x03, 0x06, 0, 0, 0, 0, 0, 0};
inline constexpr size_t ModeSelectUnit = 8; // BE16
inline constexpr unsigned char ReserveUnit[6] = {0x16, 0, 0, 0, 0, 0};
inline constexpr unsigned char ReleaseUnit[6] = {0x17, 0, 0, 0, 0, 0};
// SCAN: one window identifier per window scanned; their count at 4.
inline constexpr unsigned char Scan[6] = {0x1B, 0, 0, 0, 0, 0};
inline constexpr size_t ScanLength = 4;
// Window bytes of the special reads (no document), as SCAN sends them.
inline constexpr unsigned char ScanWindowSpecialFirst = 0xFD;
// OBJECT POSITION: the position type (3 bits) at 1.
inline constexpr unsigned char ObjectPosition[10] = {0x31, 0, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr size_t ObjectPositionType = 1;
inline constexpr unsigned char ObjectPositionEject = 4;
inline constexpr unsigned char ObjectPositionFeed = 5;
// The image is READ(10) of data type 0 in blocks of at most 1 MiB; a short
// last block ends in CHECK CONDITION with the incorrect-length bit and the
// residue in the sense information.
// ---- end of standard and scan commands ----

// ---- Flash, memory, checksum, device versions, restarts ----
// Flash erase 2C, write 2D and read 2E, memory read 3B and write 3C: the
// address at 2 (u32) and the 24-bit data length at 6 (an erase has none).
// 3B reads and 3C writes, the reverse of what these codes mean elsewhere.
inline constexpr unsigned char FlashErase[10] = {0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr unsigned char FlashWrite[10] = {0x2D, 0, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr unsigned char FlashRead[10] = {0x2E, 0, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr unsigned char MemoryRead[10] = {0x3B, 0, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr unsigned char MemoryWrite[10] = {0x3C, 0, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr size_t FlashAddress = 2;
inline constexpr size_t FlashLength = 6;
// The most a flash write or read moves in one block.
inline constexpr size_t FlashPiece = 1024;

// The vendor family 0xFF: sub-code at 2. Restarts (65 into the boot
// program, 66 switching the program, C7 reselect) and FC initialize carry
// no data; the device leaves the bus after the first three.
inline constexpr unsigned char RestartInBootMode[10] = {0xFF, 0, 0x65, 0, 0, 0, 0, 0, 0, 0};
inline constexpr unsigned char ChangeBootMode[10] = {0xFF, 0, 0x66, 0, 0, 0, 0, 0, 0, 0};
inline constexpr unsigned char Reselect[10] = {0xFF, 0, 0xC7, 0, 0, 0, 0, 0, 0, 0};
inline constexpr unsigned char Initialize[10] = {0xFF, 0, 0xFC, 0, 0, 0, 0, 0, 0, 0};
// Device version of one component: u16 index at 4, 24 bytes in.
inline constexpr unsigned char DeviceVersion[10] = {0xFF, 0, 0xCF, 0, 0, 0, 0, 0, 0x18, 0};
inline constexpr size_t DeviceVersionIndex = 4;
// Area checksum: B2 sends the 12-byte range, B3 answers it with the sum.
inline constexpr unsigned char AreaChecksumRange[10] = {0xFF, 0, 0xB2, 0, 0, 0, 0, 0, 0x0C, 0};
inline constexpr unsigned char AreaChecksumResult[10] = {0xFF, 0, 0xB3, 0, 0, 0, 0, 0, 0x0C, 0};
// ---- end of flash, memory, checksum, device versions, restarts ----

// ---- engineering bench: delay record, double-feed wave ----
// The six delay counts of the scan modes: B0 reads, B1 writes them.
inline constexpr unsigned char ReadDelayData[10] = {0xFF, 0, 0xB0, 0, 0, 0, 0, 0, 0x06, 0};
inline constexpr unsigned char WriteDelayData[10] = {0xFF, 0, 0xB1, 0, 0, 0, 0, 0, 0x06, 0};
inline constexpr size_t DelayDataSize = ReadDelayData[8];
// Kind-and-code parameter: the last double-feed sensor wave, 1024 bytes in.
inline constexpr unsigned ParamGetDfdWave = 0xFF;
inline constexpr size_t DfdWaveSize = 1024;
// ---- end of engineering bench ----

} // namespace TxCdb
