/*
 * Answers each request block by its SRB_Cmd: host adapter inquiry and rescan are answered from a
 * snapshot of the shared bus settings, execute requests are checked against that snapshot and then
 * run on the shared scanner model, and any other command is refused with SS_INVALID_CMD. Every
 * request given a block adds one record to this process's log, started by Describe and finished
 * with the statuses written into the block. An execute request finishes on a thread of its own
 * when the bus is asynchronous and the caller asked for an event.
 */
#include "AspiRequests.h"
#include "AspiBus.h"
#include "AspiRecords.h"

#include <algorithm>
#include <cstring>

using namespace txemu;

namespace {

// Writes no terminator and cuts text longer than width; an 11-character text in a 16-byte field
// ends in 5 spaces.
void PutPadded(BYTE* field, size_t width, const char* text)
{
    size_t n = strlen(text);
    for (size_t i = 0; i < width; ++i)
        field[i] = i < n ? (BYTE)text[i] : ' ';
}

// The thread recorded is the sender's, even when the request later completes on a completion
// thread.
AspiLogRecord Describe(const SRB_Header& head)
{
    AspiLogRecord rec;
    rec.entry.command = head.SRB_Cmd;
    rec.entry.adapter = head.SRB_HaId;
    rec.entry.flags = head.SRB_Flags;
    rec.entry.threadId = GetCurrentThreadId();
    return rec;
}

DWORD HostAdapterInquiry(SRB_HAInquiry* srb, const AspiBusSettings& bus)
{
    AspiLogRecord rec = Describe(*reinterpret_cast<SRB_Header*>(srb));
    if (!bus.Answers(srb->SRB_HaId)) {
        srb->SRB_Status = SS_INVALID_HA;
    } else {
        srb->HA_Count = (BYTE)bus.AdapterCount();
        srb->HA_SCSI_ID = 7;
        PutPadded(srb->HA_ManagerId, sizeof srb->HA_ManagerId, "ASPI for WIN32");
        PutPadded(srb->HA_Identifier, sizeof srb->HA_Identifier, "EMU SCSI HA");
        memset(srb->HA_Unique, 0, sizeof srb->HA_Unique);
        srb->HA_Unique[3] = 8;                  // targets per bus
        DWORD maxTransfer = 0x10000;            // bytes per request
        // The 32-bit maximum goes into bytes 4 to 7 in the host's byte order.
        memcpy(srb->HA_Unique + 4, &maxTransfer, sizeof maxTransfer);
        srb->SRB_Status = SS_COMP;
    }
    // Inquiry finishes within the call, so the answer and the final status are the same.
    rec.entry.returned = rec.entry.status = srb->SRB_Status;
    AspiAddLog(std::move(rec));
    return srb->SRB_Status;
}

DWORD RescanBus(SRB_RescanPort* srb, const AspiBusSettings& bus)
{
    AspiLogRecord rec = Describe(*reinterpret_cast<SRB_Header*>(srb));
    srb->SRB_Status = bus.Answers(srb->SRB_HaId) ? SS_COMP : SS_INVALID_HA;
    rec.entry.returned = rec.entry.status = srb->SRB_Status;
    AspiAddLog(std::move(rec));
    return srb->SRB_Status;
}

bool SenseFits(const SRB_ExecSCSICmd* srb)
{
    // Complete clears and fills SRB_SenseLen bytes of SenseArea, so a longer sense length is
    // refused before it gets there.
    return srb->SRB_SenseLen <= sizeof srb->SenseArea;
}

// Runs the block on the scanner and finishes the request; the log entry
// joins the log before the caller can see the request finished.
void Complete(SRB_ExecSCSICmd* srb, AspiLogRecord rec, bool signal, bool pending)
{
    ScsiCommand cmd;
    // ExecScsiCommand has already refused a CDB length of 0 or one past CDBByte.
    memcpy(cmd.cdb, srb->CDBByte, srb->SRB_CDBLen);
    cmd.cdbLength = srb->SRB_CDBLen;
    // Both direction bits, or no buffer length, run the block with no data transfer (mode 0).
    BYTE dir = srb->SRB_Flags & (SRB_DIR_IN | SRB_DIR_OUT);
    uint32_t mode = 0;
    if (dir == SRB_DIR_OUT) {
        cmd.direction = DataDirection::Out;
        cmd.dataOut = srb->SRB_BufPointer;
        cmd.dataOutLength = srb->SRB_BufLen;
        // The whole buffer is copied here; AspiAddLog trims it to AspiLogDataKept.
        rec.dataOut.assign(srb->SRB_BufPointer, srb->SRB_BufPointer + srb->SRB_BufLen);
        mode = 2;
    } else if (dir != (SRB_DIR_IN | SRB_DIR_OUT) && srb->SRB_BufLen > 0) {
        cmd.direction = DataDirection::In;
        cmd.readLength = srb->SRB_BufLen;
        cmd.readArea = srb->SRB_BufPointer;
        mode = 1;
    }

    // The device's own log: escape code 0 marks a block that came by ASPI.
    LogRecord dev;
    dev.kind = LogKind::Escape;
    dev.escapeCode = 0;
    dev.threadId = rec.entry.threadId;
    memcpy(dev.cdb, cmd.cdb, cmd.cdbLength);
    dev.cdbLength = (uint32_t)cmd.cdbLength;
    dev.mode = mode;
    dev.dataLength = srb->SRB_BufLen;
    if (mode == 2)
        dev.dataOut = rec.dataOut;
    DeviceAnswer r = AspiScanner().Execute(cmd, std::move(dev));

    srb->SRB_HaStat = HASTAT_OK;
    // Any outcome but Ran ends the same way, whatever else the device said.
    if (r.door != DoorOutcome::Ran) {
        // Nobody answers the selection: a device off the bus, as one that
        // never was there.
        srb->SRB_HaStat = HASTAT_SEL_TO;
        srb->SRB_Status = SS_ERR;
    } else if (r.good) {
        // Only a data-in request copies, the smaller of the answer and the buffer: 36 bytes
        // answered into a 255-byte buffer gives 36. With inPlace the device already wrote the
        // buffer, so only the log copy is made.
        size_t n = mode == 1 ? std::min<size_t>(r.DataInSize(), srb->SRB_BufLen) : 0;
        if (n && !r.inPlace)
            memcpy(srb->SRB_BufPointer, r.dataIn.data(), n);
        if (n)
            rec.dataIn.assign(srb->SRB_BufPointer, srb->SRB_BufPointer + std::min(n, AspiLogDataKept));
        srb->SRB_TargStat = STATUS_GOOD;
        srb->SRB_Status = SS_COMP;
    } else {
        // Automatic request sense into the request's sense area.
        std::vector<uint8_t> sense = BuildFixedSense(r.sense);
        // Zeroing first leaves the bytes past the built sense at 0; a sense length of 0 leaves the
        // area alone.
        memset(srb->SenseArea, 0, srb->SRB_SenseLen);
        memcpy(srb->SenseArea, sense.data(), std::min<size_t>(sense.size(), srb->SRB_SenseLen));
        srb->SRB_TargStat = STATUS_CHKCOND;
        srb->SRB_Status = SS_ERR;
    }
    rec.entry.status = srb->SRB_Status;
    // An asynchronous request keeps SS_PENDING as the answer, which is what the caller got.
    rec.entry.returned = pending ? SS_PENDING : srb->SRB_Status;
    rec.entry.hostStatus = srb->SRB_HaStat;
    rec.entry.targetStatus = srb->SRB_TargStat;
    HANDLE hEvent = signal ? (HANDLE)srb->SRB_PostProc : NULL;
    AspiAddLog(std::move(rec));
    if (hEvent)
        SetEvent(hEvent);
}

// The job owns the record; the block stays the caller's.
struct CompletionJob {
    SRB_ExecSCSICmd* srb;
    AspiLogRecord rec;
};

DWORD WINAPI CompletionThread(LPVOID param)
{
    CompletionJob* job = static_cast<CompletionJob*>(param);
    // Only the asynchronous path starts this thread, so the event is always set and the answer
    // logged as pending.
    Complete(job->srb, std::move(job->rec), true, true);
    delete job;
    return 0;
}

// For execute requests refused within the call; the target status is not written.
DWORD Refuse(SRB_ExecSCSICmd* srb, AspiLogRecord& rec, BYTE status, BYTE hostStatus)
{
    srb->SRB_Status = status;
    srb->SRB_HaStat = hostStatus;
    rec.entry.returned = rec.entry.status = status;
    rec.entry.hostStatus = hostStatus;
    AspiAddLog(std::move(rec));
    return status;
}

DWORD ExecScsiCommand(SRB_ExecSCSICmd* srb, const AspiBusSettings& bus)
{
    AspiLogRecord rec = Describe(*reinterpret_cast<SRB_Header*>(srb));
    rec.entry.target = srb->SRB_Target;
    rec.entry.lun = srb->SRB_Lun;
    rec.entry.bufferLength = srb->SRB_BufLen;
    rec.entry.senseLength = srb->SRB_SenseLen;
    rec.entry.cdbLength = srb->SRB_CDBLen;
    // Copies the full size of the log's CDB field, whatever SRB_CDBLen says.
    memcpy(rec.entry.cdb, srb->CDBByte, sizeof rec.entry.cdb);
    rec.entry.hasPostEvent = srb->SRB_PostProc != nullptr;

    // Checked in this order: the adapter, then the block's own fields, then where the scanner
    // sits.
    if (!bus.Answers(srb->SRB_HaId))
        return Refuse(srb, rec, SS_INVALID_HA, HASTAT_OK);
    if (srb->SRB_CDBLen == 0 || srb->SRB_CDBLen > sizeof srb->CDBByte || !SenseFits(srb) ||
        (srb->SRB_BufLen > 0 && !srb->SRB_BufPointer))
        return Refuse(srb, rec, SS_INVALID_SRB, HASTAT_OK);

    // Whether the scanner itself is on the bus is the device's door to say,
    // in the same transaction as the command (Complete).
    if (srb->SRB_HaId != bus.adapter || srb->SRB_Target != bus.target || srb->SRB_Lun != 0)
        return Refuse(srb, rec, SS_ERR, HASTAT_SEL_TO);

    // The flag without a handle completes within the call and sets no event.
    bool notify = (srb->SRB_Flags & SRB_EVENT_NOTIFY) && srb->SRB_PostProc;
    if (bus.async && notify) {
        // Set before the thread starts, so a caller polling the block sees pending until Complete
        // overwrites it.
        srb->SRB_Status = SS_PENDING;
        CompletionJob* job = new CompletionJob{srb, std::move(rec)};
        HANDLE h = CreateThread(NULL, 0, CompletionThread, job, 0, NULL);
        if (h) {
            // Closing the handle does not stop the thread; the job frees itself there.
            CloseHandle(h);
            return SS_PENDING;
        }
        // Thread creation failed: the record is taken back and the request completes within the
        // call, as on a synchronous bus.
        rec = std::move(job->rec);
        delete job;
    }
    // Finished before the call returns; the event is still set, as ASPI
    // does for a request that completes at once.
    Complete(srb, std::move(rec), notify, false);
    return srb->SRB_Status;
}

}  // namespace

DWORD HandleAspiRequest(void* pSrb)
{
    // A null block gets no log entry.
    if (!pSrb)
        return SS_INVALID_SRB;
    // A copy taken once per request: a change made meanwhile by another process applies from the
    // next request on.
    AspiBusSettings bus = AspiGetSettings();
    SRB_Header* head = static_cast<SRB_Header*>(pSrb);
    switch (head->SRB_Cmd) {
    case SC_HA_INQUIRY:
        return HostAdapterInquiry(static_cast<SRB_HAInquiry*>(pSrb), bus);
    case SC_RESCAN_SCSI_BUS:
        return RescanBus(static_cast<SRB_RescanPort*>(pSrb), bus);
    case SC_EXEC_SCSI_CMD:
        return ExecScsiCommand(static_cast<SRB_ExecSCSICmd*>(pSrb), bus);
    default: {
        // Only the header fields are known for an unknown command.
        AspiLogRecord rec = Describe(*head);
        head->SRB_Status = SS_INVALID_CMD;
        rec.entry.returned = rec.entry.status = SS_INVALID_CMD;
        AspiAddLog(std::move(rec));
        return SS_INVALID_CMD;
    }
    }
}
