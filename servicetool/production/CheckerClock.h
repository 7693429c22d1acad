#pragma once
// Milliseconds for the checker's filters: the system tick count, unless a
// test has put a clock of its own in place.
#include <windows.h>

typedef DWORD (*CheckerTickSource)();
DWORD CheckerTickCount();
// Null brings back the system tick count.
void SetCheckerTickSource(CheckerTickSource pfn);
