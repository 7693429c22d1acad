#pragma once
// The model's named device mutex, shared by name with the maker's driver and
// the other deliverable. A process holds at most one; it is taken and
// released on the same thread.
#include "SharedText.h"

// Null name: TRUE, nothing taken. FALSE when one is held already, when it
// cannot be created, or when it exists already (then nothing is held).
BOOL CreateDeviceMutex(LPCSFSTR pszName);
// Releases and closes the held mutex, if any. Always TRUE.
BOOL ReleaseDeviceMutex();
