/*
 * Derives region sizes and addresses from a base and a count; the adjustment area is region 6, at
 * 0x10060000 with 0x10000 bytes by default.
 */
#include "FlashMapVask.h"
#include "FirmwareErrors.h"

namespace {
const DWORD kSectorSize = 0x10000;
const int kAdjustSector = 6;
}

CVaskFlash::CVaskFlash()
    : m_dwBaseAddress(0x10000000), m_dwSectorCount(512)
{
}

DWORD CVaskFlash::GetSectorSize(int nIndex)
{
    // A negative index compares as a huge one and has no region.
    return (DWORD)nIndex < m_dwSectorCount ? kSectorSize : 0;
}

DWORD CVaskFlash::GetSectorAddress(int nIndex)
{
    const DWORD dwSize = GetSectorSize(nIndex);
    if (dwSize == 0)
        throw CFlashRegionError(nIndex);
    // Region n lies n region sizes past the base: region 2 is at 0x10020000.
    return m_dwBaseAddress + (DWORD)nIndex * dwSize;
}

DWORD CVaskFlash::GetAdjustAreaAddress()
{
    return GetSectorAddress(kAdjustSector);
}

DWORD CVaskFlash::GetAdjustAreaSize()
{
    return GetSectorSize(kAdjustSector);
}
