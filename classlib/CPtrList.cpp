/*
 * A doubly linked list of void pointers whose nodes come from blocks of m_nBlockSize nodes,
 * allocated as needed and freed only by the destructor. Unused nodes wait on the singly linked
 * free list m_pFree, and removed nodes go back to it. A POSITION is a node pointer. ReserveNodes
 * moves nodes onto a separate reserve list, so that AddTailReserved can add that many items
 * without allocating.
 */
#include "CPtrList.h"

#include <new>

// A block size of zero or less becomes 10.
CPtrList::CPtrList(INT_PTR nBlockSize) : m_nBlockSize(nBlockSize > 0 ? nBlockSize : 10) {}

CPtrList::~CPtrList()
{
    RemoveAll();
    for (CNode* block : m_blocks)
        delete[] block;
}

bool CPtrList::AddBlock(bool bThrow)
{
    // On any allocation failure, of the block or of the vector slot, nothing is kept; bThrow
    // decides between throwing bad_alloc and returning false.
    CNode* block = new (std::nothrow) CNode[(size_t)m_nBlockSize];
    if (block) {
        try {
            m_blocks.push_back(block);
        } catch (const std::bad_alloc&) {
            delete[] block;
            block = nullptr;
        }
    }
    if (!block) {
        if (bThrow)
            throw std::bad_alloc();
        return false;
    }
    // Linking from the end keeps the free list in memory order: block[0] comes off first.
    for (INT_PTR i = m_nBlockSize - 1; i >= 0; --i) {
        block[i].pNext = m_pFree;
        m_pFree = &block[i];
    }
    return true;
}

CPtrList::CNode* CPtrList::NewNode(CNode* pPrev, CNode* pNext)
{
    // May throw bad_alloc, leaving the list unchanged.
    if (!m_pFree)
        AddBlock(true);
    CNode* node = m_pFree;
    m_pFree = m_pFree->pNext;
    node->pPrev = pPrev;
    node->pNext = pNext;
    node->data = nullptr;
    ++m_nCount;
    return node;
}

void CPtrList::FreeNode(CNode* pNode)
{
    // Only pNext is reused here; NewNode overwrites pPrev and data when the node is taken again.
    pNode->pNext = m_pFree;
    m_pFree = pNode;
    --m_nCount;
}

POSITION CPtrList::AddTail(void* p)
{
    CNode* node = NewNode(m_pTail, nullptr);
    node->data = p;
    if (m_pTail)
        m_pTail->pNext = node;
    else
        m_pHead = node;
    m_pTail = node;
    return node;
}

BOOL CPtrList::ReserveNodes(INT_PTR nCount)
{
    // Tops the reserve up to nCount, counting nodes reserved before. If a block fails, FALSE is
    // returned and the nodes taken so far stay in reserve.
    while (m_nReserved < nCount) {
        if (!m_pFree && !AddBlock(false))
            return FALSE;
        CNode* node = m_pFree;
        m_pFree = node->pNext;
        node->pNext = m_pReserved;
        m_pReserved = node;
        ++m_nReserved;
    }
    return TRUE;
}

POSITION CPtrList::AddTailReserved(void* p)
{
    // A reserved node is used only when the free list is empty, so an earlier ReserveNodes(3) lets
    // three such adds succeed with no allocation.
    if (!m_pFree && m_pReserved) {
        CNode* node = m_pReserved;
        m_pReserved = node->pNext;
        --m_nReserved;
        node->pNext = m_pFree;
        m_pFree = node;
    }
    return AddTail(p);
}

void CPtrList::AddTail(CPtrList* pOther)
{
    // Items are appended in pOther's order, each in a new node of this list.
    for (POSITION pos = pOther->GetHeadPosition(); pos;)
        AddTail(pOther->GetNext(pos));
}

void* CPtrList::RemoveHead()
{
    // The list must not be empty: m_pHead is read without a check.
    CNode* old = m_pHead;
    void* ret = old->data;
    m_pHead = old->pNext;
    if (m_pHead)
        m_pHead->pPrev = nullptr;
    else
        m_pTail = nullptr;
    FreeNode(old);
    return ret;
}

void* CPtrList::RemoveTail()
{
    CNode* old = m_pTail;
    void* ret = old->data;
    m_pTail = old->pPrev;
    if (m_pTail)
        m_pTail->pNext = nullptr;
    else
        m_pHead = nullptr;
    FreeNode(old);
    return ret;
}

void CPtrList::RemoveAll()
{
    // Nodes go back to the free list; the blocks stay for reuse.
    for (CNode* n = m_pHead; n;) {
        CNode* next = n->pNext;
        n->pNext = m_pFree;
        m_pFree = n;
        n = next;
    }
    m_pHead = m_pTail = nullptr;
    m_nCount = 0;
}

void*& CPtrList::GetNext(POSITION& pos)
{
    // pos must be a node of this list; it advances to the next node, and becomes null after the
    // tail.
    CNode* n = static_cast<CNode*>(pos);
    pos = n->pNext;
    return n->data;
}

void* CPtrList::GetNext(POSITION& pos) const
{
    CNode* n = static_cast<CNode*>(pos);
    pos = n->pNext;
    return n->data;
}

void*& CPtrList::GetAt(POSITION pos) { return static_cast<CNode*>(pos)->data; }
void* CPtrList::GetAt(POSITION pos) const { return static_cast<CNode*>(pos)->data; }
void CPtrList::SetAt(POSITION pos, void* p) { static_cast<CNode*>(pos)->data = p; }

void CPtrList::RemoveAt(POSITION pos)
{
    CNode* n = static_cast<CNode*>(pos);
    // Head and tail are handled apart, so a neighbour's link is updated only where a neighbour
    // exists.
    if (n == m_pHead)
        m_pHead = n->pNext;
    else
        n->pPrev->pNext = n->pNext;
    if (n == m_pTail)
        m_pTail = n->pPrev;
    else
        n->pNext->pPrev = n->pPrev;
    FreeNode(n);
}

POSITION CPtrList::Find(void* p, POSITION startAfter) const
{
    // The search starts after startAfter, so passing the last match finds the next one.
    CNode* n = startAfter ? static_cast<CNode*>(startAfter)->pNext : m_pHead;
    for (; n; n = n->pNext)
        if (n->data == p)
            return n;
    return nullptr;
}

POSITION CPtrList::FindIndex(INT_PTR nIndex) const
{
    if (nIndex < 0 || nIndex >= m_nCount)
        return nullptr;
    CNode* n = m_pHead;
    // Walks from the head, so the cost grows with nIndex.
    while (nIndex--)
        n = n->pNext;
    return n;
}
