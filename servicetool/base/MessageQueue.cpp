/*
 * Keeps a pointer list of CMessage records behind one critical section, with a condition variable
 * that AddTail and PostReserved signal and RemoveHead sleeps on. Producers post records, and
 * takers remove them, waiting or not, and delete them. The data helpers sum and join the bytes of
 * buffer records. ConcatData measures under one lock and then takes the records one by one, so it
 * relies on being the only taker. A queue that owns its records deletes whatever is left when it
 * is destroyed.
 */
#include "MessageQueue.h"
#include "MsgBuffer.h"
#include <cstring>
#include <new>

namespace {

const CMsgBuffer* AsDataRecord(const CMessage* pMsg)
{
    // The type code is checked first, so only records answering type 5 are cast; one that answers
    // 5 but is not a CMsgBuffer still gives null.
    if (!pMsg || pMsg->GetType() != MSGTYPE_BUFFER)
        return nullptr;
    return dynamic_cast<const CMsgBuffer*>(pMsg);
}

} // namespace

CMessageQueue::CMessageQueue(BOOL bOwnsMessages) : m_list(10), m_bOwnsMessages(bOwnsMessages)
{
    InitializeConditionVariable(&m_posted);
}

CMessageQueue::~CMessageQueue()
{
    if (!m_bOwnsMessages)
        return;
    while (!m_list.IsEmpty())
        delete (CMessage*)m_list.RemoveHead();
}

INT_PTR CMessageQueue::GetCount() const
{
    CCritSectLock guard(m_lock);
    return m_list.GetCount();
}

POSITION CMessageQueue::AddTail(CMessage* pMsg)
{
    if (!pMsg)
        return nullptr;
    POSITION pos;
    try {
        CCritSectLock guard(m_lock);
        pos = m_list.AddTail(pMsg);
    } catch (const std::bad_alloc&) {
        // Handed over is handed over: the caller keeps no record to free.
        if (m_bOwnsMessages)
            delete pMsg;
        throw;
    }
    // Signalled after the lock is released, and to all sleepers, since several threads may wait in
    // RemoveHead.
    WakeAllConditionVariable(&m_posted);
    return pos;
}

BOOL CMessageQueue::Reserve(INT_PTR nCount)
{
    CCritSectLock guard(m_lock);
    return m_list.ReserveNodes(nCount);
}

POSITION CMessageQueue::PostReserved(CMessage* pMsg)
{
    if (!pMsg)
        return nullptr;
    POSITION pos;
    {
        CCritSectLock guard(m_lock);
        pos = m_list.AddTailReserved(pMsg);
    }
    WakeAllConditionVariable(&m_posted);
    return pos;
}

CMessage* CMessageQueue::RemoveHead(BOOL bWait)
{
    CCritSectLock guard(m_lock);
    // Checks again after each wake, because another taker may have emptied the list first, or the
    // wait may end without a post.
    while (m_list.IsEmpty()) {
        if (!bWait)
            return nullptr;
        SleepConditionVariableCS(&m_posted, m_lock.Get(), INFINITE);
    }
    return (CMessage*)m_list.RemoveHead();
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
    // Waits without limit, and the record of the sought type is deleted too.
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
    CCritSectLock guard(m_lock);
    POSITION pos = m_list.FindIndex(nIndex);
    return pos ? (CMessage*)m_list.GetAt(pos) : nullptr;
}

INT_PTR CMessageQueue::GetDataSize()
{
    CCritSectLock guard(m_lock);
    INT_PTR nTotal = 0;
    for (POSITION pos = m_list.GetHeadPosition(); pos;) {
        if (const CMsgBuffer* pBuf = AsDataRecord((const CMessage*)m_list.GetNext(pos)))
            nTotal += pBuf->GetSize();
    }
    return nTotal;
}

BOOL CMessageQueue::ConcatData(CByteArray& out)
{
    // Example: buffers of 100 and 50 bytes with a status record between them give nTotal 150. The
    // loop takes all three and deletes the status record, and records after the 50-byte one stay
    // queued.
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
    // Bytes past nCount are lost, since their records are already deleted.
    INT_PTR n = all.GetSize() < nCount ? all.GetSize() : nCount;
    if (pDest && n > 0)
        memcpy(pDest, all.GetData(), (size_t)n);
    return TRUE;
}

void CMessageQueue::PostStatusText(const char* pszText)
{
    // AddTail may throw std::bad_alloc, which passes on to the caller.
    AddTail(new CMessageString(MSGCODE_STATUSTEXT, pszText));
}
