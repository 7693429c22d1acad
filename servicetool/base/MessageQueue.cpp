#include "MessageQueue.h"
#include "MsgBuffer.h"
#include <cstring>

namespace {

// Holds the queue's spin word for one list operation.
class CQueueGuard {
public:
    CQueueGuard(volatile LONG& lock) : m_lock(lock)
    {
        while (InterlockedExchange(&m_lock, 1) == 1)
            Sleep(1);
    }
    ~CQueueGuard() { InterlockedExchange(&m_lock, 0); }
    CQueueGuard(const CQueueGuard&) = delete;
    CQueueGuard& operator=(const CQueueGuard&) = delete;

private:
    volatile LONG& m_lock;
};

const CMsgBuffer* AsDataRecord(const CMessage* pMsg)
{
    if (!pMsg || pMsg->GetType() != MSGTYPE_BUFFER)
        return nullptr;
    return dynamic_cast<const CMsgBuffer*>(pMsg);
}

} // namespace

CMessageQueue::CMessageQueue(BOOL bOwnsMessages) : CPtrList(10), m_bOwnsMessages(bOwnsMessages) {}

CMessageQueue::~CMessageQueue()
{
    if (!m_bOwnsMessages)
        return;
    while (!IsEmpty())
        delete (CMessage*)CPtrList::RemoveHead();
}

POSITION CMessageQueue::AddTail(CMessage* pMsg)
{
    if (!pMsg)
        return nullptr;
    CQueueGuard guard(m_lock);
    return CPtrList::AddTail(pMsg);
}

CMessage* CMessageQueue::RemoveHead(BOOL bWait)
{
    for (;;) {
        {
            CQueueGuard guard(m_lock);
            if (!IsEmpty())
                return (CMessage*)CPtrList::RemoveHead();
        }
        if (!bWait)
            return nullptr;
        Sleep(1);
    }
}

void CMessageQueue::RemoveAllMessages()
{
    // Not a count test followed by a waiting take: another taker could empty
    // the queue in between and leave this one waiting for ever.
    while (CMessage* pMsg = RemoveHead(FALSE))
        delete pMsg;
}

void CMessageQueue::SkipUntilType(int nType)
{
    for (;;) {
        CMessage* pMsg = RemoveHead(TRUE);
        const int nFound = pMsg->GetType();
        delete pMsg;
        if (nFound == nType)
            return;
    }
}

CMessage* CMessageQueue::GetAt(INT_PTR nIndex)
{
    if (nIndex < 0)
        return nullptr;
    CQueueGuard guard(m_lock);
    POSITION pos = FindIndex(nIndex);
    return pos ? (CMessage*)CPtrList::GetAt(pos) : nullptr;
}

INT_PTR CMessageQueue::GetDataSize()
{
    CQueueGuard guard(m_lock);
    INT_PTR nTotal = 0;
    for (POSITION pos = GetHeadPosition(); pos;) {
        if (const CMsgBuffer* pBuf = AsDataRecord((const CMessage*)GetNext(pos)))
            nTotal += pBuf->GetSize();
    }
    return nTotal;
}

BOOL CMessageQueue::ConcatData(CByteArray& out)
{
    const INT_PTR nTotal = GetDataSize();
    out.SetSize(0);
    out.SetSize(nTotal);
    INT_PTR nDone = 0;
    while (nDone < nTotal) {
        CMessage* pMsg = RemoveHead(TRUE);
        if (const CMsgBuffer* pBuf = AsDataRecord(pMsg)) {
            // Clamped in case a record was taken by someone else meanwhile.
            INT_PTR n = pBuf->GetSize();
            if (n > nTotal - nDone)
                n = nTotal - nDone;
            if (n > 0)
                memcpy(out.GetData() + nDone, pBuf->GetData(), (size_t)n);
            nDone += n;
        }
        delete pMsg;
    }
    return TRUE;
}

BOOL CMessageQueue::ConcatDataTo(void* pDest, INT_PTR nCount)
{
    CByteArray all;
    ConcatData(all);
    INT_PTR n = all.GetSize() < nCount ? all.GetSize() : nCount;
    if (pDest && n > 0)
        memcpy(pDest, all.GetData(), (size_t)n);
    return TRUE;
}

void CMessageQueue::PostStatusText(const char* pszText)
{
    AddTail(new CMessageString(MSGCODE_STATUSTEXT, pszText));
}
