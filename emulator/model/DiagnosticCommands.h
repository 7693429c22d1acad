#pragma once
// Identification and unit control: INQUIRY's device-information page,
// RECEIVE DIAGNOSTIC, MODE SELECT, RESERVE and RELEASE UNIT, and which
// program (boot or main firmware) answers.
#include "CommandTable.h"
#include "ScannerState.h"

namespace txemu {

// INQUIRY with EVPD set (byte 1 bit 0): page F0, or a refusal.
ScsiResponse InquiryVitalProductPage(DeviceState& device, const ScsiCommand& cmd);

// The 30-byte device-information page of a TX-K480II.
std::vector<uint8_t> BuildDeviceInfoPage();

void AddDiagnosticCommands(CommandTable& table);

}  // namespace txemu
