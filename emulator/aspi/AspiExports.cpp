// The ASPI for Win32 entry points.
#include "AspiBus.h"
#include "AspiRecords.h"
#include "AspiRequests.h"

extern "C" {

DWORD __cdecl SendASPI32Command(void* pSrb)
{
    return HandleAspiRequest(pSrb);
}

DWORD __cdecl GetASPI32SupportInfo(void)
{
    return AspiGetSettings().supportInfo;
}

BOOL __cdecl GetASPI32Buffer(ASPI32BUFF* pBuffer)
{
    if (!pBuffer || pBuffer->AB_BufLen == 0)
        return FALSE;
    // Committed pages come zeroed, which also answers AB_ZeroFill.
    void* p = VirtualAlloc(NULL, pBuffer->AB_BufLen, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    pBuffer->AB_BufPointer = static_cast<BYTE*>(p);
    return p != NULL;
}

BOOL __cdecl FreeASPI32Buffer(ASPI32BUFF* pBuffer)
{
    if (!pBuffer || !pBuffer->AB_BufPointer)
        return FALSE;
    BOOL ok = VirtualFree(pBuffer->AB_BufPointer, 0, MEM_RELEASE);
    if (ok)
        pBuffer->AB_BufPointer = NULL;
    return ok;
}

// No device nodes on this bus, as under Windows NT.
BOOL __cdecl TranslateASPI32Address(DWORD* pPath, DWORD* pDevNode)
{
    if (pDevNode)
        *pDevNode = 0;
    return FALSE;
}

}  // extern "C"
