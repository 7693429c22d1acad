/*
 * Registers TEST UNIT READY, REQUEST SENSE and INQUIRY in a CommandTable, each under its CDB's
 * opcode with its length and data direction. REQUEST SENSE answers the device's pending sense and
 * then resets it, so a following request reports key, asc, ascq and info all zero. INQUIRY passes
 * EVPD requests to InquiryVitalProductPage and otherwise answers standard data built from the
 * device identity.
 */
#include "StandardCommands.h"

#include "DevicePages.h"
#include "DiagnosticCommands.h"

#include <algorithm>

namespace txemu {

namespace {

void PutPadded(std::vector<uint8_t>& out, size_t at, size_t width, const std::string& text)
{
    // Longer text is cut at width and shorter text is padded with spaces, so the whole field is
    // always filled.
    for (size_t i = 0; i < width; ++i)
        out[at + i] = i < text.size() ? (uint8_t)text[i] : ' ';
}

// Allocation length of a 6-byte block.
size_t Allocation6(const ScsiCommand& cmd)
{
    return cmd.cdb[4];
}

ScsiResponse TestUnitReady(DeviceState&, const ScsiCommand&)
{
    return ScsiResponse::Good();
}

ScsiResponse RequestSense(DeviceState& device, const ScsiCommand& cmd)
{
    std::vector<uint8_t> data = BuildFixedSense(device.pendingSense);
    // The allocation length only trims: an answer is never padded, and an allocation length of 0
    // gives no data.
    data.resize(std::min(data.size(), Allocation6(cmd)));
    device.pendingSense = SenseData();
    return ScsiResponse::Data(std::move(data));
}

ScsiResponse Inquiry(DeviceState& device, const ScsiCommand& cmd)
{
    // With the EVPD bit set the vital product page handler answers; with it clear, any nonzero
    // page code is refused.
    if (cmd.cdb[1] & 0x01)
        return InquiryVitalProductPage(device, cmd);
    // The obsolete page-code-without-EVPD form.
    if (cmd.cdb[2] != 0)
        return sense::InvalidCdbField();
    std::vector<uint8_t> data = BuildInquiryData(device.identity);
    data.resize(std::min(data.size(), Allocation6(cmd)));
    return ScsiResponse::Data(std::move(data));
}

}  // namespace

std::vector<uint8_t> BuildInquiryData(const DeviceIdentity& id)
{
    std::vector<uint8_t> d(InquiryData::Size, 0);
    d[0] = 0x06;  // scanner device
    d[2] = 0x02;  // SCSI-2
    d[3] = 0x02;  // response data format
    d[4] = (uint8_t)(InquiryData::Size - 5);
    PutPadded(d, InquiryData::Vendor, InquiryData::VendorLength, id.vendor);
    PutPadded(d, InquiryData::Product, InquiryData::ProductLength, id.product);
    PutPadded(d, InquiryData::Revision, InquiryData::RevisionLength, id.revision);
    return d;
}

void AddStandardCommands(CommandTable& table)
{
    table.Add(TxCdb::TestUnitReady[0], {TestUnitReady, sizeof TxCdb::TestUnitReady, DataDirection::None});
    table.Add(TxCdb::RequestSense[0], {RequestSense, sizeof TxCdb::RequestSense, DataDirection::In});
    table.Add(TxCdb::Inquiry[0], {Inquiry, sizeof TxCdb::Inquiry, DataDirection::In});
}

}  // namespace txemu
