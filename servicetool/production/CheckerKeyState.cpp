/*
 * A key counts as down when the high bit (0x8000) of its state is set. The state comes from the
 * test's source if one is installed, else from GetAsyncKeyState.
 */
#include "CheckerKeyState.h"
#include <atomic>

namespace {
std::atomic<CheckerKeyStateSource> g_source{nullptr};
}

BOOL IsCheckerKeyDown(int vKey)
{
    CheckerKeyStateSource pfn = g_source.load();
    SHORT state = pfn ? pfn(vKey) : ::GetAsyncKeyState(vKey);
    return (state & 0x8000) != 0;
}

void SetCheckerKeyStateSource(CheckerKeyStateSource pfn)
{
    g_source.store(pfn);
}
