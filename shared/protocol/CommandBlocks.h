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

} // namespace TxCdb
