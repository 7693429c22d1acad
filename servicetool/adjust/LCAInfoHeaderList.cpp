/*
 * Keeps three parallel pointer lists (head, line and analog values) whose nth elements form entry
 * n. AddEntry appends heap copies to all three or to none, and each getter indexes one list.
 * RemoveAll, also run by the destructor, deletes every element with its own type.
 */
#include "LCAInfoHeaderList.h"

#include "CmdError.h"

#include <memory>
#include <new>

namespace {

// Error number thrown by the getters for an index outside the list.
const int ErrorIndexOutOfRange = 160;
const INT_PTR ListBlockSize = 10;

} // namespace

CLCAInfoHeaderList::CLCAInfoHeaderList()
    : m_listHead(ListBlockSize), m_listData(ListBlockSize), m_listAnalog(ListBlockSize)
{
}

CLCAInfoHeaderList::~CLCAInfoHeaderList()
{
    RemoveAll();
}

BOOL CLCAInfoHeaderList::AddEntry(const DokotaiBlockHead& head, const CSumBuf& line, const tagANALOGSET& set)
{
    // Head and analog values are allocated without throwing and checked later. The line copy may
    // throw bad_alloc from its allocation or its constructor, and the unique_ptrs free whatever
    // was made when any step fails.
    std::unique_ptr<DokotaiBlockHead> pHead(new (std::nothrow) DokotaiBlockHead(head));
    std::unique_ptr<tagANALOGSET> pSet(new (std::nothrow) tagANALOGSET(set));
    std::unique_ptr<CSumBuf> pLine;
    try {
        pLine.reset(new CSumBuf(line));
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    if (!pHead || !pSet)
        return FALSE;
    // The three lists stay in step: a failed append takes back the others.
    int appended = 0;
    try {
        m_listHead.AddTail(pHead.get());
        ++appended;
        m_listData.AddTail(pLine.get());
        ++appended;
        m_listAnalog.AddTail(pSet.get());
    } catch (const std::bad_alloc&) {
        // appended counts the successful AddTail calls, so only the lists that grew give back
        // their tail; the unique_ptrs then delete all three copies.
        if (appended > 1)
            m_listData.RemoveTail();
        if (appended > 0)
            m_listHead.RemoveTail();
        return FALSE;
    }
    // Once all three lists hold the pointers, the lists own them and RemoveAll deletes them.
    pHead.release();
    pLine.release();
    pSet.release();
    return TRUE;
}

void* CLCAInfoHeaderList::EntryAt(const CPtrList& list, int nIndex) const
{
    // A negative index fails without searching, and FindIndex yields no position past the end;
    // with 3 entries, index 3 throws error 160.
    POSITION pos = nIndex >= 0 ? list.FindIndex(nIndex) : nullptr;
    // The error object is thrown as a pointer made with new, so whoever catches it must delete it.
    if (!pos)
        throw new CCmdError(ErrorIndexOutOfRange);
    return list.GetAt(pos);
}

CSumBuf& CLCAInfoHeaderList::GetData(int nIndex) const
{
    return *static_cast<CSumBuf*>(EntryAt(m_listData, nIndex));
}

DokotaiBlockHead& CLCAInfoHeaderList::GetHeader(int nIndex) const
{
    return *static_cast<DokotaiBlockHead*>(EntryAt(m_listHead, nIndex));
}

tagANALOGSET& CLCAInfoHeaderList::GetAnalogSet(int nIndex) const
{
    return *static_cast<tagANALOGSET*>(EntryAt(m_listAnalog, nIndex));
}

void CLCAInfoHeaderList::RemoveAll()
{
    // Each list is emptied with its own element type so the matching destructor runs.
    while (!m_listHead.IsEmpty())
        delete static_cast<DokotaiBlockHead*>(m_listHead.RemoveHead());
    while (!m_listData.IsEmpty())
        delete static_cast<CSumBuf*>(m_listData.RemoveHead());
    while (!m_listAnalog.IsEmpty())
        delete static_cast<tagANALOGSET*>(m_listAnalog.RemoveHead());
}
