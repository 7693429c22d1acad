#pragma once
// The emulated TX-K480II: runs command blocks against the shared state,
// with the faults tests planned, and keeps the log of what arrived.
#include "CommandTable.h"
#include "StateStore.h"

#include <functional>

namespace txemu {

// How a block fared at the device's door.
enum class DoorOutcome {
    Ran,          // the device took it: good or check condition
    NotPresent,   // off the bus (absent, or away restarting)
    Unreachable,  // the state could not be reached
};

struct DeviceAnswer : ScsiResponse {
    DoorOutcome door = DoorOutcome::Unreachable;
};

class ScannerModel {
public:
    explicit ScannerModel(StateStore& store);

    // The device's one door for command blocks: every stand-in hands its
    // block here and maps the outcome to its own failure. In one
    // transaction a restart whose time is over ends, a device off the bus
    // refuses the block, else the block runs. `record` describes how it
    // arrived (escape, form, sizes, block, data); the outcome is added to it
    // and it joins the log. A refused block is logged only with an
    // absentResult, which then stands in the record's result.
    DeviceAnswer Execute(const ScsiCommand& cmd, LogRecord record, const int32_t* absentResult = nullptr);

    // Adds an entry that is not a command (device opened, locked, ...).
    void Log(LogRecord record);

    // Any other look at or change of the state.
    bool WithState(const std::function<void(ScannerState&)>& fn);

    // A factory-fresh device: default identity, present, no faults, no log.
    void Reset();

    const CommandTable& Commands() const { return m_table; }
    // A test's own handlers join the table before the first block.
    CommandTable& Commands() { return m_table; }

private:
    StateStore& m_store;
    CommandTable m_table;
};

// Runs a block against a state (no store, no log): the faults planned in the
// state come first, then the handler; failures leave their sense pending.
ScsiResponse ExecuteCommand(const CommandTable& table, ScannerState& state, const ScsiCommand& cmd);

void AppendLog(ScannerState& state, LogRecord record);

}  // namespace txemu
