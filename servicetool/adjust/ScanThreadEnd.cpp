#include "ScanThreadEnd.h"

#include "AfxException.h"

#include <new>

const char ScanNotEnoughMemory[] = "Not enough memory.";

namespace {

// Null when even this cannot be made.
template <class T, class... Args>
T* TryMake(Args... args)
{
    try {
        return new T(args...);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

CScanThreadEnd::CScanThreadEnd(CMessageQueue& queue) : m_queue(queue) {}

BOOL CScanThreadEnd::Prepare()
{
    if (!m_pNoMemory)
        m_pNoMemory.reset(TryMake<CCmdError>(ScanNotEnoughMemory));
    if (!m_pEnd)
        m_pEnd.reset(TryMake<CMessageEnd>());
    if (!m_bRoom)
        m_bRoom = m_queue.Reserve(2);
    return IsReady();
}

BOOL CScanThreadEnd::IsReady() const
{
    return m_pNoMemory && m_pEnd && m_bRoom;
}

void CScanThreadEnd::Release()
{
    m_pNoMemory.reset();
    m_pEnd.reset();
}

void CScanThreadEnd::PostOnRoom(CMessage* pMsg)
{
    if (!pMsg)
        return;
    try {
        m_queue.PostReserved(pMsg);
    } catch (const std::bad_alloc&) {
        // No room was set aside and none could be had: only an unprepared
        // ending gets here.
        delete pMsg;
    }
}

void CScanThreadEnd::PostCurrentException()
{
    CCmdError* pError = nullptr;
    try {
        throw;
    } catch (CCmdError* e) {
        pError = e;
    } catch (const std::bad_alloc&) {
    } catch (CException* e) {
        e->Delete();
        pError = TryMake<CCmdError>();
    } catch (...) {
        pError = TryMake<CCmdError>();
    }
    Prepare();
    if (!pError)
        pError = m_pNoMemory.release();
    // The room is spent by these two; the next scan sets it aside again.
    m_bRoom = FALSE;
    PostOnRoom(pError);
    PostOnRoom(m_pEnd.release());
}

void CScanThreadEnd::PostEnd()
{
    Prepare();
    m_bRoom = FALSE;
    PostOnRoom(m_pEnd.release());
}
