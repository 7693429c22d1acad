#pragma once
// Doubly linked list of untyped pointers, addressed by POSITION. Nodes are
// taken from blocks of nBlockSize nodes and recycled through a free list, so
// a busy queue does not allocate on every post.
#include "AfxCore.h"
#include <vector>

class CPtrList {
public:
    explicit CPtrList(INT_PTR nBlockSize = 10);
    CPtrList(const CPtrList&) = delete;
    CPtrList& operator=(const CPtrList&) = delete;
    virtual ~CPtrList();

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }

    void* RemoveHead();
    void* RemoveTail();
    POSITION AddTail(void* p);
    void AddTail(CPtrList* pOther);
    // Sets nodes aside until nCount are kept for AddTailReserved; FALSE when
    // the memory for them cannot be had (never throws).
    BOOL ReserveNodes(INT_PTR nCount);
    // AddTail that takes a node set aside when no free one is left: while
    // the reserve lasts it needs no memory and cannot fail.
    POSITION AddTailReserved(void* p);
    void RemoveAll();

    POSITION GetHeadPosition() const { return (POSITION)m_pHead; }
    void*& GetNext(POSITION& pos);
    void* GetNext(POSITION& pos) const;
    void*& GetAt(POSITION pos);
    void* GetAt(POSITION pos) const;
    void SetAt(POSITION pos, void* p);
    void RemoveAt(POSITION pos);
    POSITION Find(void* p, POSITION startAfter = nullptr) const;
    POSITION FindIndex(INT_PTR nIndex) const;

private:
    struct CNode : __POSITION {
        CNode* pNext;
        CNode* pPrev;
        void* data;
    };
    CNode* NewNode(CNode* pPrev, CNode* pNext);
    void FreeNode(CNode* pNode);
    // One more block of nodes onto the free list; false when it cannot be
    // allocated (only without bThrow: otherwise std::bad_alloc).
    bool AddBlock(bool bThrow);

    CNode* m_pHead = nullptr;
    CNode* m_pTail = nullptr;
    INT_PTR m_nCount = 0;
    CNode* m_pFree = nullptr;
    CNode* m_pReserved = nullptr;  // set aside, linked through pNext
    INT_PTR m_nReserved = 0;
    std::vector<CNode*> m_blocks;
    INT_PTR m_nBlockSize;
};
