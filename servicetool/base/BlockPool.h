#pragma once
// The image-data blocks of a threaded scan, used again and again: the reader
// takes one for each READ and the assembler gives it back once it has cut
// the block into lines. At most a fixed number of blocks are out at once,
// so a reader that runs ahead waits for the assembler instead of filling
// memory, and a page costs the same few blocks however long it is.
#include "CritSect.h"
#include "MsgBuffer.h"

class CBlockPool;

// A block that belongs to a pool. Deleted anywhere (a queue emptied after
// a failed scan), it leaves the pool's count of blocks out.
class CPoolBlock : public CMsgBuffer {
public:
    explicit CPoolBlock(CBlockPool* pPool) : m_pPool(pPool) {}
    ~CPoolBlock() override;
    CBlockPool* GetPool() const { return m_pPool; }

private:
    CBlockPool* m_pPool;
};

class CBlockPool {
public:
    explicit CBlockPool(int nMaxOut);
    CBlockPool(const CBlockPool&) = delete;
    CBlockPool& operator=(const CBlockPool&) = delete;
    // Blocks still out must be deleted before the pool.
    ~CBlockPool();

    // A block of nSize bytes whose content is what its last use left (the
    // READ writes over it, so it is not cleared first). Waits while nMaxOut blocks are out; null when
    // no block can be allocated.
    CMsgBuffer* Take(INT_PTR nSize);
    // A block of this pool back for the next Take; any other record is
    // deleted. Null is ignored.
    static void GiveBack(CMessage* pMsg);

    // Frees the blocks not out, between scans.
    void Trim();

    int GetOutCount() const;
    int GetFreeCount() const;

private:
    friend class CPoolBlock;
    void Give(CPoolBlock* pBlock);
    void Forget();

    mutable CCritSect m_lock;
    CONDITION_VARIABLE m_returned;
    CPoolBlock** m_pFree;   // nMaxOut slots
    int m_nFree = 0;
    int m_nOut = 0;          // taken and neither given back nor deleted
    int m_nMaxOut;
};
