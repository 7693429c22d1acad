#pragma once
// How a scan thread ends when anything fails in it: the queue it feeds gets
// an error record and then an end record, as after a device error, so the
// thread taking from that queue learns of the failure and never waits for
// ever. What the ending needs (both records and the queue's room for them)
// is made before the thread runs, so that posting them never needs memory:
// a scan that cannot have it does not start.
#include "CmdError.h"
#include "MessageQueue.h"

#include <memory>

class CScanThreadEnd {
public:
    explicit CScanThreadEnd(CMessageQueue& queue);
    CScanThreadEnd(const CScanThreadEnd&) = delete;
    CScanThreadEnd& operator=(const CScanThreadEnd&) = delete;

    // Makes what is missing of the two records and sets the queue's room
    // for them aside. FALSE when any of it cannot be had; what was made is
    // kept for the next try. Never throws.
    BOOL Prepare();
    BOOL IsReady() const;
    // Frees the records; the room stays set aside in the queue.
    void Release();

    // Only inside a catch block: posts the error of the exception being
    // handled, then the end record. A CCmdError goes on as it is; an
    // exhausted heap becomes "Not enough memory."; any other exception an
    // error without a text ("Unknown error."). Never throws. Once prepared
    // it needs no memory; unprepared, it makes what it can first.
    void PostCurrentException();
    // Posts the end record alone: what the thread feeding the queue would
    // have posted, had it run. Never throws.
    void PostEnd();

private:
    // Posts on the room set aside; a record that finds none is deleted.
    void PostOnRoom(CMessage* pMsg);

    CMessageQueue& m_queue;
    std::unique_ptr<CCmdError> m_pNoMemory;
    std::unique_ptr<CMessage> m_pEnd;
    BOOL m_bRoom = FALSE;  // the room for both records is set aside
};

// The text of a scan that ran out of memory.
extern const char ScanNotEnoughMemory[];
