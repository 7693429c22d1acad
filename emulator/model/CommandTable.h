#pragma once
// Command handlers of the device, keyed by operation code, and for the
// vendor families (0xFF) by the sub-code in byte 2 as well.
#include "ScannerState.h"
#include "ScsiTypes.h"

#include <cstdint>
#include <map>

namespace txemu {

using CommandHandler = ScsiResponse (*)(DeviceState& device, const ScsiCommand& cmd);

struct CommandEntry {
    CommandHandler handler = nullptr;
    uint8_t cdbLength = 6;
    DataDirection direction = DataDirection::None;
};

class CommandTable {
public:
    void Add(uint8_t opcode, const CommandEntry& entry);
    // A vendor family: the sub-code is byte 2 of the block.
    void AddVendor(uint8_t opcode, uint8_t subcode, const CommandEntry& entry);
    // A vendor family member whose meaning (and direction) depends on the
    // 24-bit code in bytes 3-5 as well; looked up before the plain sub-code.
    void AddVendorCode(uint8_t opcode, uint8_t subcode, uint32_t code, const CommandEntry& entry);

    // Runs the command's handler, or answers the sense a device gives for a
    // block it does not know or cannot take.
    ScsiResponse Dispatch(DeviceState& device, const ScsiCommand& cmd) const;

    // The entry a block would run, or null; lets a channel that carries no
    // direction of its own (the removable drive) learn it from the device.
    const CommandEntry* Find(const uint8_t* cdb, size_t cdbLength) const;

private:
    std::map<uint8_t, CommandEntry> m_plain;
    std::map<uint16_t, CommandEntry> m_vendor;  // opcode << 8 | subcode
    std::map<uint64_t, CommandEntry> m_coded;   // opcode << 32 | subcode << 24 | code
    const CommandEntry* FindVendor(const uint8_t* cdb, size_t cdbLength) const;
    std::map<uint8_t, bool> m_families;
};

}  // namespace txemu
