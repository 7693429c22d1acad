// The stand-in's entry point, as the platform's sti.dll exports it.
#include <windows.h>
#include <initguid.h>
#include <sti.h>

#include "EmuStillImage.h"

#include <new>

// Flag bits are masked off before the comparison, so only the version number itself must reach
// STI_VERSION_MIN_ALLOWED; a failed allocation leaves *sti null and returns E_OUTOFMEMORY.
extern "C" HRESULT WINAPI StiCreateInstanceW(HINSTANCE, DWORD version, IStillImageW** sti, LPUNKNOWN outer)
{
    if (!sti)
        return E_INVALIDARG;
    *sti = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    if ((version & ~STI_VERSION_FLAG_MASK) < STI_VERSION_MIN_ALLOWED)
        return STIERR_OLD_VERSION;
    *sti = new (std::nothrow) CEmuStillImage();
    return *sti ? S_OK : E_OUTOFMEMORY;
}
