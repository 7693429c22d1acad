#pragma once
// Process-wide basics of the class library.
#include <windows.h>

// Module whose resources (dialog templates, strings) are looked up: the
// program's own.
HINSTANCE AfxGetResourceHandle();
HINSTANCE AfxGetInstanceHandle();

// Position in a CPtrList; opaque to callers.
struct __POSITION {};
typedef __POSITION* POSITION;
