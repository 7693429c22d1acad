/*
 * Registers command handlers in three maps and picks one per command block. Plain opcodes are
 * keyed by byte 0, vendor families by byte 0 and the sub-code in byte 2, and coded members by
 * those plus the 24-bit code in bytes 3-5. Dispatch checks the block's length and data direction
 * against the entry before it calls the handler; Find does the same lookup without running
 * anything.
 */
#include "CommandTable.h"

namespace txemu {

void CommandTable::Add(uint8_t opcode, const CommandEntry& entry)
{
    m_plain[opcode] = entry;
}

void CommandTable::AddVendor(uint8_t opcode, uint8_t subcode, const CommandEntry& entry)
{
    // Marking the family sends every block with this opcode to the vendor maps, so a plain entry
    // under the same opcode is never found.
    m_families[opcode] = true;
    m_vendor[(uint16_t)(opcode << 8 | subcode)] = entry;
}

void CommandTable::AddVendorCode(uint8_t opcode, uint8_t subcode, uint32_t code, const CommandEntry& entry)
{
    m_families[opcode] = true;
    // The code is cut to 24 bits so it cannot spill into the sub-code byte: opcode 0xFF, sub-code
    // 0x12 and code 0x345 give key 0xFF12000345.
    m_coded[(uint64_t)opcode << 32 | (uint64_t)subcode << 24 | (code & 0xFFFFFF)] = entry;
}

const CommandEntry* CommandTable::FindVendor(const uint8_t* cdb, size_t cdbLength) const
{
    // A block shorter than 6 bytes has no code, so only the plain sub-code can match it.
    if (cdbLength >= 6) {
        uint32_t code = (uint32_t)cdb[3] << 16 | (uint32_t)cdb[4] << 8 | cdb[5];
        auto it = m_coded.find((uint64_t)cdb[0] << 32 | (uint64_t)cdb[2] << 24 | code);
        if (it != m_coded.end())
            return &it->second;
    }
    auto it = m_vendor.find((uint16_t)(cdb[0] << 8 | cdb[2]));
    return it == m_vendor.end() ? nullptr : &it->second;
}

ScsiResponse CommandTable::Dispatch(DeviceState& device, const ScsiCommand& cmd) const
{
    if (cmd.cdbLength == 0)
        return sense::InvalidOpcode();
    const CommandEntry* entry = nullptr;
    uint8_t op = cmd.Opcode();
    if (m_families.count(op)) {
        if (cmd.cdbLength < 3)
            return sense::InvalidCdbField();
        entry = FindVendor(cmd.cdb, cmd.cdbLength);
        if (!entry)
            return sense::InvalidCdbField();
    } else {
        auto it = m_plain.find(op);
        if (it == m_plain.end())
            return sense::InvalidOpcode();
        entry = &it->second;
    }
    if (cmd.cdbLength != entry->cdbLength)
        return sense::InvalidCdbField();
    // Data the command does not move, or a parameter list that is missing.
    bool sends = cmd.direction == DataDirection::Out;
    // Only Out is compared, so an entry marked In also accepts a block that moves no data, and the
    // reverse.
    if (sends != (entry->direction == DataDirection::Out))
        return sense::InvalidCdbField();
    return entry->handler(device, cmd);
}

const CommandEntry* CommandTable::Find(const uint8_t* cdb, size_t cdbLength) const
{
    if (!cdb || cdbLength == 0)
        return nullptr;
    uint8_t op = cdb[0];
    if (m_families.count(op)) {
        if (cdbLength < 3)
            return nullptr;
        return FindVendor(cdb, cdbLength);
    }
    auto it = m_plain.find(op);
    return it == m_plain.end() ? nullptr : &it->second;
}

}  // namespace txemu
