#include "FlashMapPtr.h"

CFlashMapPtr::~CFlashMapPtr()
{
    delete m_pMap;
}

void CFlashMapPtr::Reset()
{
    delete m_pMap;
    m_pMap = nullptr;
}

void CFlashMapPtr::Assign(CFlashMap* pMap)
{
    // Assigning the map already held must not delete it under the caller.
    if (pMap == m_pMap)
        return;
    delete m_pMap;
    m_pMap = pMap;
}
