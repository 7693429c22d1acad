#pragma once
// The scanner's main flash: 512 regions of 64 KiB from 0x10000000; the
// adjustment data lives in region 6.
#include "FlashMap.h"

class CVaskFlash : public CFlashMap {
public:
    CVaskFlash();

    // Throws a CFlashRegionError for an index past the last region.
    DWORD GetSectorAddress(int nIndex) override;
    DWORD GetSectorSize(int nIndex) override;
    DWORD GetAdjustAreaAddress() override;
    DWORD GetAdjustAreaSize() override;

protected:
    DWORD m_dwBaseAddress;
    DWORD m_dwSectorCount;
};
