#pragma once
// The scanner's small second flash with its two areas. Callers ask for
// region 0 or 1 directly; any other index repeats the last answer of the
// same question, so the map never ends and must not be walked.
#include "FlashMap.h"

class CParvaneSubFlash : public CFlashMap {
public:
    CParvaneSubFlash();

    DWORD GetSectorAddress(int nIndex) override;
    DWORD GetSectorSize(int nIndex) override;
    // No adjustment area.
    DWORD GetAdjustAreaAddress() override;
    DWORD GetAdjustAreaSize() override;
    bool IsInAdjustArea(DWORD dwAddress) override;

protected:
    DWORD m_dwLastAddress;
    DWORD m_dwLastSize;
};
