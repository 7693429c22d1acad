#pragma once
// Which form of the escape-1 records a process must use. A 64-bit process
// always sends the packed form (the by-reference form has only a 32-bit
// layout); a 32-bit one asks on every call, since under WOW64 a pointer
// inside the record would not survive the trip to the 64-bit driver.
#include <windows.h>

inline bool PassThroughUsePackedForm()
{
#if defined(_WIN64)
    return true;
#else
    typedef BOOL(WINAPI * PFN_IsWow64Process)(HANDLE, PBOOL);
    HMODULE hKernel = GetModuleHandleA("kernel32");
    if (!hKernel)
        return false;
    PFN_IsWow64Process pfn =
        reinterpret_cast<PFN_IsWow64Process>(reinterpret_cast<void*>(GetProcAddress(hKernel, "IsWow64Process")));
    BOOL bWow64 = FALSE;
    return pfn && pfn(GetCurrentProcess(), &bWow64) && bWow64;
#endif
}
