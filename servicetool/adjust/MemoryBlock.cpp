/*
 * Gives CMemoryBlock its memory: TryAllocate picks malloc or VirtualAlloc by size, first asking
 * the process-wide CBlockCache for a released block of the same kind and similar size, and
 * FreeAllocation offers each released block to that cache before freeing it. SetSize retries a
 * failed allocation as many times as AttemptsForMemory gives for the machine's physical memory,
 * emptying the cache and sleeping between tries. Every allocation begins with a HeaderSize header
 * holding the owning CMemoryBlock's address, written by SetSize and rewritten by MoveFrom, with
 * the data right behind it.
 */
#include "MemoryBlock.h"

#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <vector>

namespace {

const SIZE_T HeaderSize = sizeof(void*);
// Milliseconds slept between failed attempts; SetRetryDelay writes it with InterlockedExchange and
// SetSize's loop reads it.
volatile LONG g_retryDelayMs = 5000;

// The shift by 20 turns bytes into MiB; when GlobalMemoryStatusEx fails, the older
// GlobalMemoryStatus answers instead.
ULONGLONG PhysicalMemoryMiB()
{
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof status;
    if (::GlobalMemoryStatusEx(&status))
        return status.ullTotalPhys >> 20;
    MEMORYSTATUS plain = {};
    plain.dwLength = sizeof plain;
    ::GlobalMemoryStatus(&plain);
    return (ULONGLONG)plain.dwTotalPhys >> 20;
}

struct Allocation {
    void* base = nullptr;
    SIZE_T bytes = 0;
    int kind = CMemoryBlock::KindNone;
};

// Large blocks released lately, kept for the next allocation of about the
// same size: a scan allocates its line images and its page again for every
// page, and memory the process already touched costs no page faults.
class CBlockCache {
public:
    // Blocks under 64 KiB or over 64 MiB are never kept, and the kept blocks together stay within
    // 64 MiB and 32 blocks.
    enum : SIZE_T { MinBytes = 0x10000, MaxBytes = 64 * 1024 * 1024, MaxBlocks = 32 };

    // A kept block of this kind with at least nTotal bytes and not more
    // than twice as many; none: an empty allocation.
    Allocation Take(SIZE_T nTotal, int kind)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (size_t i = 0; i < m_blocks.size(); ++i) {
            const Allocation& a = m_blocks[i];
            // Example: a request of 0x30000 bytes takes a kept block of 0x40000, whose half
            // 0x20000 is not more than asked, but not one of 0x80000, whose half 0x40000 is.
            if (a.kind == kind && a.bytes >= nTotal && a.bytes / 2 <= nTotal) {
                Allocation found = a;
                m_blocks.erase(m_blocks.begin() + (INT_PTR)i);
                m_bytes -= found.bytes;
                return found;
            }
        }
        return Allocation();
    }

    // TRUE when the block is kept; the caller frees it otherwise.
    bool Keep(const Allocation& a)
    {
        if (a.bytes < MinBytes || a.bytes > MaxBytes)
            return false;
        std::lock_guard<std::mutex> lock(m_lock);
        // m_bytes counts the kept bytes; a block that would pass the 64 MiB total, or a 33rd
        // block, goes back to the caller to be freed.
        if (m_bytes + a.bytes > MaxBytes || m_blocks.size() >= MaxBlocks)
            return false;
        m_blocks.push_back(a);
        m_bytes += a.bytes;
        return true;
    }

    // Every kept block back to the system; for an allocation that failed.
    std::vector<Allocation> TakeAll()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<Allocation> all;
        all.swap(m_blocks);
        m_bytes = 0;
        return all;
    }

private:
    std::mutex m_lock;
    std::vector<Allocation> m_blocks;
    SIZE_T m_bytes = 0;
};

CBlockCache& BlockCache()
{
    // Never destroyed: blocks may be released while the process ends.
    static CBlockCache* cache = new CBlockCache;
    return *cache;
}

Allocation TryAllocate(SIZE_T nTotal)
{
    // Take matches by kind, so a kept block serves only requests that would have used the same
    // allocator, and FreeAllocation frees it with the matching call.
    const int kind = nTotal > CMemoryBlock::VirtualThreshold ? CMemoryBlock::KindVirtual : CMemoryBlock::KindHeap;
    Allocation a = BlockCache().Take(nTotal, kind);
    if (a.base)
        return a;
    if (nTotal > CMemoryBlock::VirtualThreshold) {
        const SIZE_T g = CMemoryBlock::VirtualGranularity;
        // Rejects sizes whose rounding up would wrap past the largest SIZE_T.
        if (nTotal > ~(SIZE_T)0 - (g - 1))
            return a;
        // Rounds up to the 64 KiB granularity: 0x200008 bytes become 0x210000, and all of it
        // counts as the block's size.
        SIZE_T rounded = (nTotal + g - 1) / g * g;
        a.base = ::VirtualAlloc(nullptr, rounded, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        a.bytes = rounded;
        a.kind = CMemoryBlock::KindVirtual;
    } else {
        a.base = malloc(nTotal);
        a.bytes = nTotal;
        a.kind = CMemoryBlock::KindHeap;
    }
    if (!a.base)
        a = Allocation();
    return a;
}

void FreeAllocation(void* base, SIZE_T bytes, int kind)
{
    if (!base)
        return;
    Allocation a;
    a.base = base;
    a.bytes = bytes;
    a.kind = kind;
    // The size passed must be the whole allocation, header included, since the cache matches and
    // counts blocks by it.
    if (BlockCache().Keep(a))
        return;
    if (kind == CMemoryBlock::KindVirtual)
        ::VirtualFree(base, 0, MEM_RELEASE);
    else
        free(base);
}

} // namespace

CMemoryBlock::~CMemoryBlock()
{
    Release();
}

int CMemoryBlock::AttemptsForMemory(ULONGLONG nMiB)
{
    // Fewer attempts on larger machines: 1024 MiB gives (896 × 6) / 1920 = 2, so 10 attempts; 2048
    // MiB gives 6, so 6; from about 3008 MiB on the drop reaches 9 and the count stays at 3.
    if (nMiB < 128)
        return 12;
    ULONGLONG less = (nMiB - 128) * 6 / 1920;
    if (less >= 9)
        return 3;
    return 12 - (int)less;
}

void CMemoryBlock::SetRetryDelay(DWORD dwMs)
{
    ::InterlockedExchange(&g_retryDelayMs, (LONG)dwMs);
}

CMemoryBlock* CMemoryBlock::GetHeaderOwner() const
{
    if (!m_pBase)
        return nullptr;
    CMemoryBlock* owner;
    memcpy(&owner, m_pBase, sizeof owner);
    return owner;
}

BOOL CMemoryBlock::SetSize(SIZE_T n)
{
    if (n == 0) {
        Release();
        return TRUE;
    }
    // Shrinking, or growing within the capacity, only moves m_nSize; the memory and the capacity
    // stay.
    if (n <= m_nCapacity) {
        m_nSize = n;
        return TRUE;
    }
    if (n > ~(SIZE_T)0 - HeaderSize)
        return FALSE;
    const int attempts = AttemptsForMemory(PhysicalMemoryMiB());
    Allocation a;
    for (int i = 0; i < attempts; ++i) {
        a = TryAllocate(n + HeaderSize);
        if (a.base)
            break;
        // After a failed try every cached block goes back to the system so the next try can use
        // that memory too; no sleep follows the last try.
        for (const Allocation& kept : BlockCache().TakeAll()) {
            if (kept.kind == KindVirtual)
                ::VirtualFree(kept.base, 0, MEM_RELEASE);
            else
                free(kept.base);
        }
        if (i + 1 < attempts)
            ::Sleep((DWORD)g_retryDelayMs);
    }
    if (!a.base)
        return FALSE;
    CMemoryBlock* self = this;
    // The header gets the owner's address before the old bytes are copied behind it; the old block
    // is released only after the copy, so both exist while growing.
    memcpy(a.base, &self, sizeof self);
    BYTE* data = (BYTE*)a.base + HeaderSize;
    if (m_pData && m_nSize)
        memcpy(data, m_pData, m_nSize);
    Release();
    m_pBase = a.base;
    m_pData = data;
    m_nKind = a.kind;
    m_nSize = n;
    // Capacity is everything after the header: a VirtualAlloc block of 0x210000 bytes gives
    // 0x210000 minus HeaderSize.
    m_nCapacity = a.bytes - HeaderSize;
    return TRUE;
}

void CMemoryBlock::Release()
{
    // Hands back the whole allocation size, header included; an empty block has a null base, and
    // FreeAllocation then does nothing.
    FreeAllocation(m_pBase, m_nCapacity + HeaderSize, m_nKind);
    m_pBase = nullptr;
    m_pData = nullptr;
    m_nSize = 0;
    m_nCapacity = 0;
    m_nKind = KindNone;
    m_hHandle = nullptr;
}

void CMemoryBlock::MoveFrom(CMemoryBlock& other)
{
    if (&other == this)
        return;
    Release();
    m_pBase = other.m_pBase;
    m_pData = other.m_pData;
    m_nSize = other.m_nSize;
    m_nCapacity = other.m_nCapacity;
    m_nKind = other.m_nKind;
    m_hHandle = other.m_hHandle;
    if (m_pBase) {
        CMemoryBlock* self = this;
        // The header now names this object, so GetHeaderOwner on the new owner returns itself.
        memcpy(m_pBase, &self, sizeof self);
    }
    other.m_pBase = nullptr;
    other.m_pData = nullptr;
    other.m_nSize = 0;
    other.m_nCapacity = 0;
    other.m_nKind = KindNone;
    other.m_hHandle = nullptr;
}
