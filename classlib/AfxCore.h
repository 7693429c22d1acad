#pragma once
// Process-wide basics of the class library.
#include <windows.h>

// Module whose resources (dialog templates, strings) are looked up. The
// program's own module unless a DLL of ours sets its instance.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInst);
HINSTANCE AfxGetInstanceHandle();

// Position in a CPtrList; opaque to callers.
struct __POSITION {};
typedef __POSITION* POSITION;
