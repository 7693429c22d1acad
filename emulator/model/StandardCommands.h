#pragma once
#include "CommandTable.h"

namespace txemu {

// TEST UNIT READY, REQUEST SENSE, INQUIRY.
void AddStandardCommands(CommandTable& table);

// The 36 bytes of standard INQUIRY data for an identity.
std::vector<uint8_t> BuildInquiryData(const DeviceIdentity& id);

}  // namespace txemu
