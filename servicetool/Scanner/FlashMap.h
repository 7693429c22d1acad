#pragma once
// Where the regions of a flash memory lie. The firmware writer cuts its
// image along the regions and the adjustment-data write erases along them.
// A map that is walked from region 0 ends at the first region of size 0.
#include <windows.h>

class CFlashMap {
public:
    virtual ~CFlashMap() {}
    virtual DWORD GetSectorAddress(int nIndex) = 0;
    virtual DWORD GetSectorSize(int nIndex) = 0;
    virtual DWORD GetAdjustAreaAddress() = 0;
    virtual DWORD GetAdjustAreaSize() = 0;
    // Both ends count: the first byte after the area is "in" it.
    virtual bool IsInAdjustArea(DWORD dwAddress);
};
