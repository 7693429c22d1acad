#include "CommandTable.h"

namespace txemu {

void CommandTable::Add(uint8_t opcode, const CommandEntry& entry)
{
    m_plain[opcode] = entry;
}

void CommandTable::AddVendor(uint8_t opcode, uint8_t subcode, const CommandEntry& entry)
{
    m_families[opcode] = true;
    m_vendor[(uint16_t)(opcode << 8 | subcode)] = entry;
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
        auto it = m_vendor.find((uint16_t)(op << 8 | cmd.cdb[2]));
        if (it == m_vendor.end())
            return sense::InvalidCdbField();
        entry = &it->second;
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
        auto it = m_vendor.find((uint16_t)(op << 8 | cdb[2]));
        return it == m_vendor.end() ? nullptr : &it->second;
    }
    auto it = m_plain.find(op);
    return it == m_plain.end() ? nullptr : &it->second;
}

}  // namespace txemu
