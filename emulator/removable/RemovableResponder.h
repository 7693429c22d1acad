#pragma once
// The emulated scanner behind a removable drive: a thread that watches the
// drive's transfer.dat for a pending command record, runs the block on the
// device model, puts data-in bytes into Indata.dat and writes the status
// (00 00 00 00 good, 00 00 00 02 check condition) into the record. A device
// off the bus fails every block with check condition and no sense.
#include "ScannerModel.h"

#include <atomic>
#include <string>
#include <thread>

namespace txemu {

class RemovableResponder {
public:
    // folder: the drive's root as a path of this process ("C:\...\").
    RemovableResponder(StateStore& store, std::string folder);
    ~RemovableResponder();
    RemovableResponder(const RemovableResponder&) = delete;
    RemovableResponder& operator=(const RemovableResponder&) = delete;

    // The device's handlers; a test may add its own before Start.
    CommandTable& Commands() { return m_model.Commands(); }

    bool Start();
    void Stop();
    // A silent device leaves every command pending. It is the device's
    // (the shared state's), so any process that shares the store silences it.
    void SetSilent(bool silent);
    // Commands answered so far.
    size_t Answered() const { return m_answered; }

private:
    void Run();
    bool AnswerPending();

    ScannerModel m_model;
    std::string m_folder;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<size_t> m_answered{0};
};

// Length of a block from its operation code's group (vendor families by
// their table entry).
size_t CdbLengthOf(const CommandTable& table, const uint8_t* cdb, size_t room);
// The transfer length a block names: byte 4 of a 6-byte block, bytes 7-8 of
// a 10-byte one, bytes 6-9 of a 12-byte one.
size_t TransferLengthOf(const uint8_t* cdb, size_t cdbLength);

}  // namespace txemu
