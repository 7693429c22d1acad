/*
 * Replaces the global operator new and delete forms shown with malloc and free; while a CNoMemory
 * lives on the calling thread, each new fails, throwing std::bad_alloc or, in the nothrow forms,
 * returning nullptr.
 */
#include "NoMemoryHeap.h"

#include <cstdlib>
#include <new>

namespace {

// One count per thread, so nested guards keep allocation failing until the last one ends.
thread_local int t_nNoMemory = 0;

void* Allocate(std::size_t n)
{
    // A request for 0 bytes asks malloc for 1, so a null from malloc can only mean failure.
    void* p = t_nNoMemory > 0 ? nullptr : std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

} // namespace

CNoMemory::CNoMemory()
{
    ++t_nNoMemory;
}

CNoMemory::~CNoMemory()
{
    --t_nNoMemory;
}

void* operator new(std::size_t n)
{
    return Allocate(n);
}

void* operator new[](std::size_t n)
{
    return Allocate(n);
}

void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
