/*
 * Answers the two fixed areas of the small flash from tables; each question keeps its last answer
 * in a field, which starts as area 0.
 */
#include "FlashMapParvaneSub.h"

namespace {
const DWORD kAddress[2] = {0x8000, 0x104000};
const DWORD kSize[2] = {0x8000, 0xC000};
}

CParvaneSubFlash::CParvaneSubFlash()
    : m_dwLastAddress(0x8000), m_dwLastSize(0x8000)
{
}

DWORD CParvaneSubFlash::GetSectorAddress(int nIndex)
{
    // Any other index leaves the field, so it gets the previous answer.
    if (nIndex == 0 || nIndex == 1)
        m_dwLastAddress = kAddress[nIndex];
    return m_dwLastAddress;
}

DWORD CParvaneSubFlash::GetSectorSize(int nIndex)
{
    if (nIndex == 0 || nIndex == 1)
        m_dwLastSize = kSize[nIndex];
    return m_dwLastSize;
}

DWORD CParvaneSubFlash::GetAdjustAreaAddress()
{
    return 0;
}

DWORD CParvaneSubFlash::GetAdjustAreaSize()
{
    return 0;
}

bool CParvaneSubFlash::IsInAdjustArea(DWORD)
{
    return false;
}
