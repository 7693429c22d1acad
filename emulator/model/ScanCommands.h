#pragma once
// Scanning: SET WINDOW keeps the windows, OBJECT POSITION moves a sheet,
// SCAN starts reading the windows of one sheet after another and the image
// READ (READ(10) data type 0) hands out each page in blocks, ending a page
// with an incorrect-length CHECK CONDITION on its short last block.
#include "CommandTable.h"

namespace txemu {

void AddScanCommands(CommandTable& table);

// READ(10) of data type 0; the page READ dispatches here.
ScsiResponse ReadImage(DeviceState& device, const ScsiCommand& cmd);
// READ(10) of data type 0x80 after a page: 16 bytes, big-endian: bytes and
// lines of the page that ended last, pages since the SCAN.
const uint8_t PageInfoDataType = 0x80;
const uint32_t PageInfoSize = 16;
ScsiResponse ReadPageInfo(DeviceState& device, const ScsiCommand& cmd);

// Image geometry of a window descriptor (the 52-byte SET WINDOW list) read
// `sides` windows at a time: bytes of one line and lines of one page.
void WindowGeometry(const std::vector<uint8_t>& window, unsigned sides, uint32_t* lineBytes, uint32_t* lines);

// Byte `offset` of a page of `lines` lines of `lineBytes` bytes: a dark
// backing around a document whose grey level ramps across the line; a read
// without a document (bDocument false) sees the white reference instead.
uint8_t ScanImageByte(uint32_t lineBytes, uint32_t lines, bool bDocument, uint64_t offset);

// The held sheet goes out (OBJECT POSITION 4, paper out E9).
void EjectHeldSheet(DeviceState& device);

}  // namespace txemu
