/*
 * Replaces the global operator new and delete for the whole program. Allocation goes to malloc.
 * Each release fills the block with PoisonByte across its full _msize, parks it in a ring of 4096
 * slots, and frees the block it pushes out. A block leaving the ring is first checked byte by
 * byte, and any changed byte counts as a write after free. PoisonHeapWrittenAfterFree adds the
 * blocks still in the ring that are found changed now. A critical section guards the ring, and the
 * counters are atomic.
 */
#include "PoisonHeap.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

namespace {

// Freed blocks wait here before they go back to the C heap.
const size_t QuarantineSize = 4096;

struct Quarantine {
    CRITICAL_SECTION lock;
    void* blocks[QuarantineSize];
    size_t next;
    Quarantine() : blocks(), next(0) { InitializeCriticalSection(&lock); }
};

Quarantine& TheQuarantine()
{
    static Quarantine q;
    return q;
}

std::atomic<size_t> g_freed(0);
// Blocks that left the quarantine written to after they were freed.
std::atomic<size_t> g_writtenAfterFree(0);

bool StillPoisoned(const void* p)
{
    const unsigned char* b = static_cast<const unsigned char*>(p);
    const size_t n = _msize(const_cast<void*>(p));
    for (size_t i = 0; i < n; ++i)
        if (b[i] != PoisonByte)
            return false;
    return true;
}

void* Allocate(size_t n)
{
    // malloc(0) may return null, which would throw here, so a new of size zero asks for one byte
    // instead.
    void* p = malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void Release(void* p)
{
    if (!p)
        return;
    memset(p, PoisonByte, _msize(p));
    ++g_freed;
    Quarantine& q = TheQuarantine();
    EnterCriticalSection(&q.lock);
    void* old = q.blocks[q.next];
    q.blocks[q.next] = p;
    // Example: after the 4096th release next wraps to 0, and the 4097th release evicts and frees
    // the first block parked.
    q.next = (q.next + 1) % QuarantineSize;
    LeaveCriticalSection(&q.lock);
    // The evicted block is checked and freed outside the lock; it is no longer in the ring, so no
    // other release or count can reach it.
    if (old && !StillPoisoned(old))
        ++g_writtenAfterFree;
    free(old);
}

} // namespace

size_t PoisonHeapFreedCount()
{
    return g_freed.load();
}

size_t PoisonHeapWrittenAfterFree()
{
    Quarantine& q = TheQuarantine();
    size_t n = 0;
    EnterCriticalSection(&q.lock);
    for (void* p : q.blocks)
        if (p && !StillPoisoned(p))
            ++n;
    LeaveCriticalSection(&q.lock);
    return n + g_writtenAfterFree.load();
}

void* operator new(size_t n)
{
    return Allocate(n);
}

void* operator new[](size_t n)
{
    return Allocate(n);
}

void operator delete(void* p) noexcept
{
    Release(p);
}

void operator delete[](void* p) noexcept
{
    Release(p);
}

void operator delete(void* p, size_t) noexcept
{
    Release(p);
}

void operator delete[](void* p, size_t) noexcept
{
    Release(p);
}
