/*
 * Tests an address against the adjustment area the derived map reports.
 */
#include "FlashMap.h"

bool CFlashMap::IsInAdjustArea(DWORD dwAddress)
{
    const DWORD dwStart = GetAdjustAreaAddress();
    return dwStart <= dwAddress && dwAddress <= dwStart + GetAdjustAreaSize();
}
