/*
 * Each call reads the installed tick source atomically, so a test may swap it at any time. The
 * system tick count is used while none is set.
 */
#include "CheckerClock.h"
#include <atomic>

namespace {
std::atomic<CheckerTickSource> g_source{nullptr};
}

DWORD CheckerTickCount()
{
    CheckerTickSource pfn = g_source.load();
    return pfn ? pfn() : ::GetTickCount();
}

void SetCheckerTickSource(CheckerTickSource pfn)
{
    g_source.store(pfn);
}
