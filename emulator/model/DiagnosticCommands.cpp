/*
 * Answers device identification and unit control. AddDiagnosticCommands registers four handlers,
 * while InquiryVitalProductPage and BuildDeviceInfoPage are exported as functions. Each handler
 * first checks the block's reserved bits. Its result lives in device.diagnostics: the hardware
 * error word reported, the measurement unit set and the reservation flag.
 */
#include "DiagnosticCommands.h"

#include "DevicePages.h"

#include <algorithm>
#include <cstring>

namespace txemu {

namespace {

// Geometry of the sheet path at the base resolution: about 8.5 x 14 inches at 600 dpi.
const uint16_t kBaseResolution = 600;
const uint32_t kMaxWidthPixels = 5104;
const uint32_t kMaxLengthLines = 8400;
const uint8_t kDeviceInfoByte = 0x03;  // duplex, sheet feeder

// MODE SELECT parameter list: header of 4, page 3 of length 6.
const size_t kModeListLength = 12;
const uint8_t kMeasurementPage = 0x03;
const uint8_t kMeasurementPageLength = 0x06;
const size_t kMeasurementUnit = 8;  // BE16

ScsiResponse ReceiveDiagnostic(DeviceState& device, const ScsiCommand& cmd)
{
    // Byte 1 bits: no self-test and no page format here.
    if (cmd.cdb[1] != 0)
        return sense::InvalidCdbField();
    std::vector<uint8_t> reply(DiagnosticReply::Size, 0);
    DevicePage::SetDword(reply.data(), DiagnosticReply::HardwareError, device.diagnostics.hardwareError);
    // The reply is cut to the allocation length in byte 4; a zero there gives an empty data phase.
    reply.resize(std::min<size_t>(reply.size(), cmd.cdb[4]));
    return ScsiResponse::Data(std::move(reply));
}

ScsiResponse ModeSelect(DeviceState& device, const ScsiCommand& cmd)
{
    // Page format (PF) is required: the device knows no vendor-format list.
    if ((cmd.cdb[1] & 0x10) == 0 || (cmd.cdb[1] & 0x01) != 0)
        return sense::InvalidCdbField();
    const size_t length = cmd.cdb[4];
    // A zero list length moves no data and changes nothing.
    if (length == 0)
        return ScsiResponse::Good();
    // Only the exact 12-byte list is taken, and the data sent must hold all of it.
    if (length != kModeListLength || cmd.dataOutLength < length)
        return sense::ParameterListLength();
    const uint8_t* list = cmd.dataOut;
    // The page code is the low six bits of its byte; the two top bits are ignored.
    if ((list[TxCdb::ModePageCode] & 0x3F) != kMeasurementPage || list[TxCdb::ModePageLength] != kMeasurementPageLength)
        return ScsiResponse::Check(sense::IllegalRequest, 0x26, 0x00);  // invalid field in parameter list
    const uint16_t unit = DevicePage::GetWord(list, kMeasurementUnit);
    // A unit of zero is refused, so measurementUnit is never set to zero here.
    if (unit == 0)
        return ScsiResponse::Check(sense::IllegalRequest, 0x26, 0x00);
    device.diagnostics.measurementUnit = unit;
    return ScsiResponse::Good();
}

ScsiResponse ReserveUnit(DeviceState& device, const ScsiCommand& cmd)
{
    // Third-party and extent reservations are not supported.
    if (cmd.cdb[1] != 0)
        return sense::InvalidCdbField();
    device.diagnostics.reserved = true;
    return ScsiResponse::Good();
}

ScsiResponse ReleaseUnit(DeviceState& device, const ScsiCommand& cmd)
{
    if (cmd.cdb[1] != 0)
        return sense::InvalidCdbField();
    device.diagnostics.reserved = false;
    return ScsiResponse::Good();
}

}  // namespace

std::vector<uint8_t> BuildDeviceInfoPage()
{
    std::vector<uint8_t> page(DeviceInfoPage::Size, 0);
    page[1] = DeviceInfoPage::PageCode;
    // Byte 3 counts the bytes after the four-byte header.
    page[3] = (uint8_t)(DeviceInfoPage::Size - 4);
    DevicePage::SetWord(page.data(), DeviceInfoPage::BaseXResolution, kBaseResolution);
    DevicePage::SetWord(page.data(), DeviceInfoPage::BaseYResolution, kBaseResolution);
    DevicePage::SetDword(page.data(), DeviceInfoPage::MaxWidth, kMaxWidthPixels);
    DevicePage::SetDword(page.data(), DeviceInfoPage::MaxLength, kMaxLengthLines);
    page[DeviceInfoPage::InfoByte] = kDeviceInfoByte;
    return page;
}

ScsiResponse InquiryVitalProductPage(DeviceState& device, const ScsiCommand& cmd)
{
    // The page code is checked before the program, so a wrong page gets invalid field even from
    // the boot program.
    if (cmd.cdb[2] != DeviceInfoPage::PageCode)
        return sense::InvalidCdbField();
    // The loader knows only the standard data.
    if (IsBootProgram(device.identity) || !device.diagnostics.deviceInfoPage)
        return sense::InvalidOpcode();
    std::vector<uint8_t> page = BuildDeviceInfoPage();
    // Cut to the allocation length in byte 4, like RECEIVE DIAGNOSTIC's reply.
    page.resize(std::min<size_t>(page.size(), cmd.cdb[4]));
    return ScsiResponse::Data(std::move(page));
}

void AddDiagnosticCommands(CommandTable& table)
{
    // Each expected block length is the size of its block template, so Dispatch refuses any block
    // of another length.
    table.Add(TxCdb::ModeSelect[0], {ModeSelect, sizeof TxCdb::ModeSelect, DataDirection::Out});
    table.Add(TxCdb::ReserveUnit[0], {ReserveUnit, sizeof TxCdb::ReserveUnit, DataDirection::None});
    table.Add(TxCdb::ReleaseUnit[0], {ReleaseUnit, sizeof TxCdb::ReleaseUnit, DataDirection::None});
    table.Add(TxCdb::ReceiveDiagnostic[0], {ReceiveDiagnostic, sizeof TxCdb::ReceiveDiagnostic, DataDirection::In});
}

}  // namespace txemu
