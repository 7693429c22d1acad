#pragma once
// The user side's hidden window: registered under the given class, a child
// of the caller's window when there is one (a top-level window otherwise),
// its messages pumped until it is destroyed.
#include <windows.h>

#include <string>

void RunHiddenWindow(const std::wstring& className, WNDPROC proc, HWND hParent);
