#pragma once
// The scenario the emulated scanner plays, as lines of text ("name: value"):
// what emuctl prints, and what a person reads to see what a test or another
// process has set up. Also the text names of fault targets.
#include "ScannerState.h"

#include <string>

namespace txemu {

std::string DescribeScenario(const ScannerState& state);

// A fault target as emuctl names it: "any", "28" (an operation code, hex),
// "vendor:55", "vendor:80:00AE", "read:8C:01", "write:8C:00".
std::string FaultTargetText(int opcode);
// Back from the text; false for one it does not know.
bool ParseFaultTarget(const std::string& text, int* opcode);

// The models the scanner can come back as: the USB ids of its arrival and
// its name in the device list (null: the stand-in's own name).
struct ModelIdentity {
    const char* name;
    uint16_t vendorId;
    uint16_t productId;
    const char* localName;
};
// By name ("TX-K480II", "TX-K480", "K-480"); null for one it does not know.
const ModelIdentity* FindModel(const std::string& name);
// The model the bus's USB ids name, else "unknown".
std::string ModelName(const BusState& bus);

// Sheet kinds by name: "document", "pattern", "chart", "regist-chart".
const char* SheetKindName(uint8_t kind);
bool ParseSheetKind(const std::string& text, uint8_t* kind);

}  // namespace txemu
