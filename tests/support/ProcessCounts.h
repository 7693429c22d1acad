#pragma once
// What this process holds, as the system lists it: its open handles and its
// threads. Wine answers GetProcessHandleCount with 0, so the handles come
// from the system's table of every process's handles.
#include "HandleOwner.h"

#include <windows.h>
#include <tlhelp32.h>

#include <vector>

// The handles this process has open; -1 when the system does not list them.
inline long HandlesOfThisProcess()
{
    typedef LONG(NTAPI * PFN_NtQuerySystemInformation)(ULONG, PVOID, ULONG, PULONG);
    const ULONG kSystemExtendedHandleInformation = 64;
    const LONG kInfoLengthMismatch = (LONG)0xC0000004;
    struct Entry {
        PVOID object;
        ULONG_PTR pid;
        ULONG_PTR handle;
        ULONG access;
        USHORT backTrace;
        USHORT type;
        ULONG attributes;
        ULONG reserved;
    };
    struct Table {
        ULONG_PTR count;
        ULONG_PTR reserved;
        Entry entries[1];
    };
    const PFN_NtQuerySystemInformation query = reinterpret_cast<PFN_NtQuerySystemInformation>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query)
        return -1;
    std::vector<ULONG_PTR> buf(1 << 14);
    for (;;) {
        ULONG len = 0;
        const LONG status =
            query(kSystemExtendedHandleInformation, buf.data(), (ULONG)(buf.size() * sizeof(ULONG_PTR)), &len);
        if (status == kInfoLengthMismatch && buf.size() < (1u << 24)) {
            buf.resize(buf.size() * 2);
            continue;
        }
        if (status != 0)
            return -1;
        const Table* table = reinterpret_cast<const Table*>(buf.data());
        long n = 0;
        for (ULONG_PTR i = 0; i < table->count; ++i)
            n += table->entries[i].pid == GetCurrentProcessId();
        return n;
    }
}

// The threads of this process.
inline size_t ThreadsOfThisProcess()
{
    CHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    size_t n = 0;
    THREADENTRY32 te = {sizeof te};
    for (BOOL more = Thread32First(snap, &te); more; more = Thread32Next(snap, &te))
        n += te.th32OwnerProcessID == GetCurrentProcessId();
    return n;
}
