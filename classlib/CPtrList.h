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

    CNode* m_pHead = nullptr;
    CNode* m_pTail = nullptr;
    INT_PTR m_nCount = 0;
    CNode* m_pFree = nullptr;
    std::vector<CNode*> m_blocks;
    INT_PTR m_nBlockSize;
};
