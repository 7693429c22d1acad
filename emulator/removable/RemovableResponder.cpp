/*
 * Answers command records that another process leaves in transfer.dat. Run calls AnswerPending on
 * its own thread and waits longer between calls while nothing is pending. A record is pending
 * while its four status bytes are all FF. AnswerPending reads the block from the head of the
 * record and sizes it with CdbLengthOf and TransferLengthOf. It reads any data-out bytes that
 * follow the head, runs the block on the model, and writes data-in bytes to Indata.dat before it
 * writes the status.
 */
#include "RemovableResponder.h"

#include <windows.h>
#include <cstring>
#include <vector>

namespace txemu {

namespace {

// Layout of transfer.dat: the block starts at byte 12, the four status bytes at 24 and data-out
// bytes at 40, so a block holds at most 12 bytes.
const size_t CdbOffset = 12;
const size_t StatusOffset = 24;
const size_t DataOffset = 40;
const size_t MaxCdb = StatusOffset - CdbOffset;

HANDLE OpenShared(const std::string& path)
{
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

// The handle is not opened for overlapped I/O, so the OVERLAPPED only gives the offset and the
// call stays synchronous; *got is set only on success.
bool ReadAt(HANDLE h, uint64_t offset, void* p, size_t n, size_t* got)
{
    OVERLAPPED ov = {};
    ov.Offset = (DWORD)offset;
    ov.OffsetHigh = (DWORD)(offset >> 32);
    DWORD done = 0;
    if (!ReadFile(h, p, (DWORD)n, &done, &ov))
        return false;
    *got = done;
    return true;
}

// A short write counts as a failure.
bool WriteAt(HANDLE h, uint64_t offset, const void* p, size_t n)
{
    OVERLAPPED ov = {};
    ov.Offset = (DWORD)offset;
    ov.OffsetHigh = (DWORD)(offset >> 32);
    DWORD done = 0;
    return WriteFile(h, p, (DWORD)n, &done, &ov) && done == n;
}

// 0 when the size cannot be read, which callers treat as no room at all.
uint64_t SizeOf(HANDLE h)
{
    LARGE_INTEGER size;
    return GetFileSizeEx(h, &size) ? (uint64_t)size.QuadPart : 0;
}

}  // namespace

// A table entry wins, capped at room; otherwise the top three bits of the operation code pick the
// group: 0x28 >> 5 = 1 gives 10 bytes, 0xA8 >> 5 = 5 gives 12, and groups 3, 4, 6 and 7 take the
// whole room.
size_t CdbLengthOf(const CommandTable& table, const uint8_t* cdb, size_t room)
{
    if (const CommandEntry* e = table.Find(cdb, room))
        return e->cdbLength <= room ? e->cdbLength : room;
    switch (cdb[0] >> 5) {
    case 0: return 6;
    case 1: case 2: return 10;
    case 5: return 12;
    default: return room;
    }
}

// Any other length gives 0; for example, a 10-byte block with bytes 7-8 set to 01 00 names 256
// bytes.
size_t TransferLengthOf(const uint8_t* cdb, size_t cdbLength)
{
    if (cdbLength == 6)
        return cdb[4];
    if (cdbLength == 10)
        return (size_t)cdb[7] << 8 | cdb[8];
    if (cdbLength == 12)
        return (size_t)cdb[6] << 24 | (size_t)cdb[7] << 16 | (size_t)cdb[8] << 8 | cdb[9];
    return 0;
}

RemovableResponder::RemovableResponder(StateStore& store, std::string folder)
    : m_model(store), m_folder(std::move(folder))
{
    // AnswerPending appends file names directly to the folder, so it must end in a backslash.
    if (!m_folder.empty() && m_folder.back() != '\\')
        m_folder += '\\';
}

RemovableResponder::~RemovableResponder()
{
    Stop();
}

bool RemovableResponder::Start()
{
    // A running thread is kept; m_stop is reset so that a stopped responder can start again.
    if (m_thread.joinable())
        return true;
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void RemovableResponder::Stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void RemovableResponder::SetSilent(bool silent)
{
    m_model.WithState([&](ScannerState& s) { s.device.silent = silent; });
}

void RemovableResponder::Run()
{
    // The tool writes its records into a file and says nothing else: look
    // again at once after an answer, less often the longer nothing comes.
    const DWORD kMaxIdlePauseMs = 16;
    DWORD pause = 1;
    while (!m_stop) {
        if (AnswerPending()) {
            pause = 1;
            continue;
        }
        Sleep(pause);
        // The pause goes 1, 2, 4, 8, 16 ms and then stays at 16; any answer resets it to 1.
        pause = pause * 2 < kMaxIdlePauseMs ? pause * 2 : kMaxIdlePauseMs;
    }
}

// One pending record answered; false when there was none.
bool RemovableResponder::AnswerPending()
{
    // The file is opened anew for each look and closed on every return path.
    HANDLE transfer = OpenShared(m_folder + "transfer.dat");
    if (transfer == INVALID_HANDLE_VALUE)
        return false;
    uint8_t head[DataOffset] = {};
    size_t got = 0;
    // Pending needs a full 40-byte head with status FF FF FF FF; a short file or any other status
    // is left alone.
    if (!ReadAt(transfer, 0, head, sizeof(head), &got) || got != sizeof(head) ||
        !(head[StatusOffset] == 0xFF && head[StatusOffset + 1] == 0xFF && head[StatusOffset + 2] == 0xFF &&
          head[StatusOffset + 3] == 0xFF)) {
        CloseHandle(transfer);
        return false;
    }

    bool silent = false;
    m_model.WithState([&](ScannerState& s) { silent = s.device.silent; });
    // The record keeps its FF status, so it stays pending and Run looks at it again.
    if (silent) {
        CloseHandle(transfer);
        return false;
    }

    const CommandTable& table = m_model.Commands();
    ScsiCommand cmd;
    cmd.cdbLength = CdbLengthOf(table, head + CdbOffset, MaxCdb);
    memcpy(cmd.cdb, head + CdbOffset, cmd.cdbLength);
    const CommandEntry* entry = table.Find(cmd.cdb, cmd.cdbLength);
    cmd.direction = entry ? entry->direction : DataDirection::None;
    size_t length = TransferLengthOf(cmd.cdb, cmd.cdbLength);
    std::vector<uint8_t> out;
    // Data-out is capped by the file: with transfer.dat at 1040 bytes and a block naming 2048,
    // room is 1000 and 1000 bytes are read; a failed read sends no data.
    if (cmd.direction == DataDirection::Out && length > 0) {
        uint64_t size = SizeOf(transfer);
        size_t room = size > DataOffset ? (size_t)(size - DataOffset) : 0;
        out.resize(length < room ? length : room);
        if (!out.empty() && (!ReadAt(transfer, DataOffset, out.data(), out.size(), &got) || got != out.size()))
            out.clear();
        cmd.dataOut = out.data();
        cmd.dataOutLength = out.size();
    } else if (cmd.direction == DataDirection::In) {
        cmd.readLength = length;
    }

    LogRecord record;
    record.kind = LogKind::Escape;
    record.escapeCode = 1;
    memcpy(record.cdb, cmd.cdb, cmd.cdbLength);
    record.cdbLength = (uint32_t)cmd.cdbLength;
    // Log mode 1 is data-in, 2 is data-out and 0 is no data.
    record.mode = cmd.direction == DataDirection::In ? 1 : cmd.direction == DataDirection::Out ? 2 : 0;
    record.dataLength = (uint32_t)length;
    record.dataOut = out;
    if (cmd.direction == DataDirection::In)
        record.replyIn.length = (uint32_t)length;

    // Off the bus: the block fails as it would with nobody to take it.
    DeviceAnswer r = m_model.Execute(cmd, std::move(record));
    if (r.door != DoorOutcome::Ran)
        r.good = false;
    // Data-in never goes beyond the length the block named.
    if (r.dataIn.size() > cmd.readLength)
        r.dataIn.resize(cmd.readLength);

    if (r.good && !r.dataIn.empty()) {
        HANDLE data = OpenShared(m_folder + "Indata.dat");
        if (data != INVALID_HANDLE_VALUE) {
            uint64_t size = SizeOf(data);
            // Indata.dat is never grown: a reply longer than the file is cut to the file's size.
            size_t n = r.dataIn.size() < size ? r.dataIn.size() : (size_t)size;
            WriteAt(data, 0, r.dataIn.data(), n);
            CloseHandle(data);
        }
    }
    // Replacing the FF marker with 00 00 00 00 or 00 00 00 02 ends the pending state, and it comes
    // after the data-in write.
    const uint8_t status[4] = {0, 0, 0, (uint8_t)(r.good ? 0 : 2)};
    WriteAt(transfer, StatusOffset, status, sizeof(status));
    CloseHandle(transfer);
    // Failed blocks are counted too.
    ++m_answered;
    return true;
}

}  // namespace txemu
