#pragma once
// Pixel memory of an image. Blocks above 1 MiB come from virtual memory,
// smaller ones from the heap. A failed allocation is tried again a number of
// times that shrinks with the machine's physical memory: on a small machine
// the memory freed by other programs may still arrive. Every allocation
// starts with a pointer-sized header holding the address of its owner.
#include <windows.h>

class CMemoryBlock {
public:
    enum { KindNone = 0, KindHeap = 1, KindVirtual = 2 };
    enum : SIZE_T { VirtualThreshold = 0x100000, VirtualGranularity = 0x10000 };

    CMemoryBlock() = default;
    CMemoryBlock(const CMemoryBlock&) = delete;
    CMemoryBlock& operator=(const CMemoryBlock&) = delete;
    virtual ~CMemoryBlock();

    // Grows (keeping the old bytes), shrinks in place, or releases at 0.
    // TRUE when the size is n afterwards; a failed growth leaves the block
    // as it was.
    BOOL SetSize(SIZE_T n);
    BYTE* GetData() const { return m_pData; }
    SIZE_T GetSize() const { return m_nSize; }
    SIZE_T GetCapacity() const { return m_nCapacity; }
    int GetKind() const { return m_nKind; }
    // The owner written in the allocation's header (tests check moves).
    CMemoryBlock* GetHeaderOwner() const;
    void Release();
    // Takes the other's memory; the other is left empty.
    void MoveFrom(CMemoryBlock& other);

    // Attempts for a machine with this much physical memory (MiB).
    static int AttemptsForMemory(ULONGLONG nMiB);
    // Pause between attempts; 5000 ms unless a test shortens it.
    static void SetRetryDelay(DWORD dwMs);

private:
    BYTE* m_pData = nullptr;      // just behind the header
    SIZE_T m_nSize = 0;
    SIZE_T m_nCapacity = 0;
    int m_nKind = KindNone;
    HANDLE m_hHandle = nullptr;   // never set: no shared sections
    void* m_pBase = nullptr;      // start of the allocation (the header)
};
