#pragma once
// How a scan thread ends when anything fails in it: the queue it feeds gets
// an error record and then an end record, as after a device error, so the
// thread taking from that queue learns of the failure and never waits for
// ever. What the ending needs is made when the thread starts, so that it
// still arrives when the heap has run out.
#include "CmdError.h"
#include "MessageQueue.h"

#include <memory>

class CScanThreadEnd {
public:
    explicit CScanThreadEnd(CMessageQueue& queue);
    CScanThreadEnd(const CScanThreadEnd&) = delete;
    CScanThreadEnd& operator=(const CScanThreadEnd&) = delete;

    // Only inside a catch block: posts the error of the exception being
    // handled, then the end record. A CCmdError goes on as it is; an
    // exhausted heap becomes "Not enough memory."; any other exception an
    // error without a text ("Unknown error.").
    void PostCurrentException();

private:
    CMessageQueue& m_queue;
    std::unique_ptr<CCmdError> m_pNoMemory;
    std::unique_ptr<CMessage> m_pEnd;
};

// The text of a scan that ran out of memory.
extern const char ScanNotEnoughMemory[];
