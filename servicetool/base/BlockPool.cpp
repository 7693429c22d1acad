/*
 * Reuses a bounded set of buffer blocks: Take hands out a free block or allocates a new one, and
 * waits while the limit is reached. GiveBack puts a pool block into the free array and wakes one
 * waiter. A block deleted instead reports through Forget, so the count of blocks out still drops.
 * m_nOut plus m_nFree never exceeds m_nMaxOut, which keeps the free array within its slots.
 */
#include "BlockPool.h"

#include <new>

CPoolBlock::~CPoolBlock()
{
    m_pPool->Forget();
}

CBlockPool::CBlockPool(int nMaxOut) : m_nMaxOut(nMaxOut > 0 ? nMaxOut : 1)
{
    InitializeConditionVariable(&m_returned);
    m_pFree = new CPoolBlock*[(size_t)m_nMaxOut];
}

CBlockPool::~CBlockPool()
{
    Trim();
    delete[] m_pFree;
}

CMsgBuffer* CBlockPool::Take(INT_PTR nSize)
{
    CPoolBlock* pBlock = nullptr;
    {
        CCritSectLock hold(m_lock);
        // Waits only while m_nOut has reached the limit: with a limit of 3 and three blocks out, a
        // fourth Take sleeps until Give or Forget wakes it.
        while (m_nFree == 0 && m_nOut + m_nFree >= m_nMaxOut)
            SleepConditionVariableCS(&m_returned, m_lock.Get(), INFINITE);
        if (m_nFree > 0) {
            pBlock = m_pFree[--m_nFree];
        } else {
            pBlock = new (std::nothrow) CPoolBlock(this);
            if (!pBlock)
                return nullptr;
        }
        ++m_nOut;
    }
    try {
        // Within the size the block had, nothing is allocated or cleared;
        // only the tail a short last block gave up is cleared again.
        pBlock->SetSize(nSize);
    } catch (const std::bad_alloc&) {
        delete pBlock;
        return nullptr;
    }
    return pBlock;
}

void CBlockPool::GiveBack(CMessage* pMsg)
{
    if (CPoolBlock* pBlock = dynamic_cast<CPoolBlock*>(pMsg))
        pBlock->GetPool()->Give(pBlock);
    else
        delete pMsg;
}

void CBlockPool::Give(CPoolBlock* pBlock)
{
    CCritSectLock hold(m_lock);
    --m_nOut;
    m_pFree[m_nFree++] = pBlock;
    WakeConditionVariable(&m_returned);
}

void CBlockPool::Forget()
{
    CCritSectLock hold(m_lock);
    --m_nOut;
    WakeConditionVariable(&m_returned);
}

void CBlockPool::Trim()
{
    CCritSectLock hold(m_lock);
    while (m_nFree > 0) {
        CPoolBlock* p = m_pFree[--m_nFree];
        ++m_nOut;  // its destructor counts it out again
        // The delete calls Forget, which takes m_lock again; the critical section is recursive, so
        // this does not block.
        delete p;
    }
}

int CBlockPool::GetOutCount() const
{
    CCritSectLock hold(m_lock);
    return m_nOut;
}

int CBlockPool::GetFreeCount() const
{
    CCritSectLock hold(m_lock);
    return m_nFree;
}
