#pragma once
// Whether a key is held down at this moment (the asynchronous key state),
// unless a test has put a state of its own in place.
#include <windows.h>

typedef SHORT (*CheckerKeyStateSource)(int vKey);
BOOL IsCheckerKeyDown(int vKey);
// Null brings back the system's key state.
void SetCheckerKeyStateSource(CheckerKeyStateSource pfn);
