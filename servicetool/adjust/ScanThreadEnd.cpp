#include "ScanThreadEnd.h"

#include "AfxException.h"

#include <new>

const char ScanNotEnoughMemory[] = "Not enough memory.";

namespace {

// Null when even this cannot be made; the ending then makes it at the end.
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

CScanThreadEnd::CScanThreadEnd(CMessageQueue& queue)
    : m_queue(queue), m_pNoMemory(TryMake<CCmdError>(ScanNotEnoughMemory)), m_pEnd(TryMake<CMessageEnd>())
{
    m_queue.Reserve(2);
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
    if (!pError)
        pError = m_pNoMemory ? m_pNoMemory.release() : TryMake<CCmdError>(ScanNotEnoughMemory);
    CMessage* pEnd = m_pEnd ? m_pEnd.release() : TryMake<CMessageEnd>();
    m_queue.PostReserved(pError);
    m_queue.PostReserved(pEnd);
}
