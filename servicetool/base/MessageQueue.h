#pragma once
// List of CMessage records passed between threads. Every operation holds
// the queue's lock; a waiting take sleeps until a record is posted.
#include "CByteArray.h"
#include "CPtrList.h"
#include "CritSect.h"
#include "Message.h"

class CMessageQueue {
public:
    explicit CMessageQueue(BOOL bOwnsMessages);
    CMessageQueue(const CMessageQueue&) = delete;
    CMessageQueue& operator=(const CMessageQueue&) = delete;
    virtual ~CMessageQueue();

    // Records queued now.
    INT_PTR GetCount() const;
    bool IsEmpty() const { return GetCount() == 0; }

    // Appends the record (the queue owns it until it is taken) and returns
    // its position; a null record is not queued and gives null. When there
    // is no memory for it the record is not queued and std::bad_alloc is
    // thrown; a queue that owns its records has deleted it by then.
    POSITION AddTail(CMessage* pMsg);
    POSITION Post(CMessage* pMsg) { return AddTail(pMsg); }
    // Sets room aside for nCount records that PostReserved then queues
    // without memory; FALSE when the room cannot be had.
    BOOL Reserve(INT_PTR nCount);
    // Post on the room Reserve set aside: for the records that must arrive
    // however little memory is left (a scan thread's error and end).
    POSITION PostReserved(CMessage* pMsg);
    // The first record, taken out; null when the queue is empty and bWait is
    // FALSE. With bWait TRUE it returns only when a record arrived.
    CMessage* RemoveHead(BOOL bWait);
    // Takes and deletes records until the queue is empty.
    void RemoveAllMessages();
    // Takes and deletes records, waiting for each, up to and including the
    // first one of the given type.
    void SkipUntilType(int nType);
    // The record at the index, left in the queue; null past the end.
    CMessage* GetAt(INT_PTR nIndex);
    // Bytes of the type-5 records queued now.
    INT_PTR GetDataSize();
    // Joins the bytes of the type-5 records queued now, in order, taking and
    // deleting them and any other record met on the way. Must be the queue's
    // only taker while it runs.
    BOOL ConcatData(CByteArray& out);
    // ConcatData, of which at most nCount bytes are copied to pDest.
    BOOL ConcatDataTo(void* pDest, INT_PTR nCount);
    void PostStatusText(const char* pszText);

private:
    mutable CCritSect m_lock;
    CONDITION_VARIABLE m_posted;
    CPtrList m_list;
    BOOL m_bOwnsMessages;
};
