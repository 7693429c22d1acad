#include "ScannerModel.h"
#include "SenseCodes.h"
#include "CommandBlocks.h"
#include "DevicePages.h"
#include "DiagnosticCommands.h"
#include "FlashCommands.h"
#include "PageCommands.h"
#include "ScanCommands.h"
#include "StandardCommands.h"
#include "VendorCommands.h"

#include <algorithm>

namespace txemu {

namespace {

bool FaultMatches(const InjectedFault& fault, const ScsiCommand& cmd)
{
    if (fault.opcode < 0)
        return true;
    if (fault.opcode & TransferPageFaultFlag)
        return cmd.Opcode() == ((fault.opcode >> 16) & 0xFF) && cmd.cdbLength > DevicePage::Transfer10::Qualifier &&
               cmd.cdb[DevicePage::Transfer10::DataType] == ((fault.opcode >> 8) & 0xFF) &&
               cmd.cdb[DevicePage::Transfer10::Qualifier] == (fault.opcode & 0xFF);
    if (fault.opcode & VendorParameterFaultFlag)
        return cmd.Opcode() == 0xFF && cmd.cdbLength > 5 && cmd.cdb[2] == ((fault.opcode >> 16) & 0xFF) &&
               ((uint32_t)cmd.cdb[3] << 16 | (uint32_t)cmd.cdb[4] << 8 | cmd.cdb[5]) == (uint32_t)(fault.opcode & 0xFFFF);
    if (fault.opcode & VendorFaultFlag)
        return cmd.Opcode() == 0xFF && cmd.cdbLength > 2 && cmd.cdb[2] == (fault.opcode & 0xFF);
    return fault.opcode == cmd.Opcode();
}

// The first planned fault for this command, used up by one.
bool TakeFault(ScannerState& state, const ScsiCommand& cmd, SenseData* sense)
{
    for (auto it = state.faults.begin(); it != state.faults.end(); ++it) {
        if (it->leave || !FaultMatches(*it, cmd))
            continue;
        if (it->skip) {
            --it->skip;  // this one still runs
            return false;
        }
        *sense = it->sense;
        if (--it->count == 0)
            state.faults.erase(it);
        return true;
    }
    return false;
}

// Counts the command for the first planned leaving it matches; true when
// that was the last command before the device leaves.
bool TakeLeave(ScannerState& state, const ScsiCommand& cmd)
{
    for (auto it = state.faults.begin(); it != state.faults.end(); ++it) {
        if (!it->leave || !FaultMatches(*it, cmd))
            continue;
        if (--it->skip != 0)
            return false;
        state.faults.erase(it);
        return true;
    }
    return false;
}

void Trim(std::vector<uint8_t>& v)
{
    if (v.size() > MaxLoggedData)
        v.resize(MaxLoggedData);
}

void Trim(ReplyArea& area)
{
    if (area.length > MaxLoggedData)
        area.length = (uint32_t)MaxLoggedData;
    while (!area.marks.empty() && area.marks.back().first >= area.length)
        area.marks.pop_back();
}

}  // namespace

ScsiResponse ExecuteCommand(const CommandTable& table, ScannerState& state, const ScsiCommand& cmd)
{
    ScsiResponse r;
    SenseData planned;
    if (TakeFault(state, cmd, &planned)) {
        r.good = false;
        r.sense = planned;
    } else {
        r = table.Dispatch(state.device, cmd);
    }
    if (!r.good) {
        // A short transfer (incorrect length) delivers what it has.
        if (!r.sense.ili) {
            r.dataIn.clear();
            r.inPlace = 0;
        }
        state.device.pendingSense = r.sense;
    } else if (cmd.Opcode() != TxCdb::RequestSense[0]) {
        state.device.pendingSense = SenseData();
    }
    if (TakeLeave(state, cmd)) {
        // Unplugged: no restart under way brings it back by itself.
        state.device.flash.backAtMs = 0;
        SetPresence(state.device, false);
    }
    return r;
}

void AppendLog(ScannerState& state, LogRecord record)
{
    Trim(record.dataOut);
    Trim(record.replyIn);
    // A full log drops a chunk of its oldest entries at once, so that a
    // store rewrites it once per chunk and not once per entry.
    if (state.log.size() >= MaxLogRecords)
        state.log.erase(state.log.begin(), state.log.begin() + (std::ptrdiff_t)LogDropChunk);
    state.log.push_back(std::move(record));
}

ScannerModel::ScannerModel(StateStore& store) : m_store(store)
{
    AddStandardCommands(m_table);
    AddVendorCommands(m_table);
    AddPageCommands(m_table);
    AddDiagnosticCommands(m_table);
    AddFlashCommands(m_table);
    AddScanCommands(m_table);
}

DeviceAnswer ScannerModel::Execute(const ScsiCommand& cmd, LogRecord record, const int32_t* absentResult)
{
    DeviceAnswer a;
    // Until the state answers: internal target failure.
    static_cast<ScsiResponse&>(a) = ScsiResponse::Check(SENSE_INTERNAL_FAILURE);
    m_store.Transact([&](ScannerState& state) {
        SettleRestart(state.device);
        if (!state.device.present) {
            a.door = DoorOutcome::NotPresent;
            if (absentResult) {
                record.result = *absentResult;
                record.good = false;
                AppendLog(state, std::move(record));
            }
            return;
        }
        a.door = DoorOutcome::Ran;
        static_cast<ScsiResponse&>(a) = ExecuteCommand(m_table, state, cmd);
        record.good = a.good;
        record.sense = a.good ? SenseData() : a.sense;
        AppendLog(state, std::move(record));
    });
    return a;
}

void ScannerModel::Log(LogRecord record)
{
    m_store.Transact([&](ScannerState& state) { AppendLog(state, std::move(record)); });
}

bool ScannerModel::WithState(const std::function<void(ScannerState&)>& fn)
{
    // A restarting device comes back when its time is over, whoever looks.
    return m_store.Transact([&](ScannerState& state) {
        SettleRestart(state.device);
        fn(state);
    });
}

void ScannerModel::Reset()
{
    // The count of comings and goings runs on, so that no process takes the
    // reset for a device that left and came back. The driver's lock is not
    // the device's to reset: its holder keeps it and stays named.
    m_store.Transact([](ScannerState& state) {
        const uint32_t changes = state.device.bus.presenceChanges + (state.device.present ? 0 : 1);
        const BusState bus = state.device.bus;
        state = ScannerState();
        state.device.bus.presenceChanges = changes;
        state.device.bus.lockHolderPid = bus.lockHolderPid;
        state.device.bus.lockHolderProgram = bus.lockHolderProgram;
    });
}

}  // namespace txemu
