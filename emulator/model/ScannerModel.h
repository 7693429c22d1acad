#pragma once
// The emulated TX-K480II: runs command blocks against the shared state,
// with the faults tests planned, and keeps the log of what arrived.
#include "CommandTable.h"
#include "StateStore.h"

#include <functional>

namespace txemu {

class ScannerModel {
public:
    explicit ScannerModel(StateStore& store);

    // Runs one block. `record` describes how it arrived (escape, form,
    // sizes, block, data); the outcome is added to it and it joins the log.
    ScsiResponse Execute(const ScsiCommand& cmd, LogRecord record);

    // Adds an entry that is not a command (device opened, locked, ...).
    void Log(LogRecord record);

    // Any other look at or change of the state.
    bool WithState(const std::function<void(ScannerState&)>& fn);

    // A factory-fresh device: default identity, present, no faults, no log.
    void Reset();

    const CommandTable& Commands() const { return m_table; }

private:
    StateStore& m_store;
    CommandTable m_table;
};

// Runs a block against a state (no store, no log): the faults planned in the
// state come first, then the handler; failures leave their sense pending.
ScsiResponse ExecuteCommand(const CommandTable& table, ScannerState& state, const ScsiCommand& cmd);

void AppendLog(ScannerState& state, LogRecord record);

}  // namespace txemu
