#pragma once
// Threads of the plug-in's servers. A host may unload the plug-in while they
// run: each holds a reference to the module its code lives in and lets it go
// only as it ends, through FreeLibraryAndExitThread, so that the code stays
// loaded under it until then.
#include <windows.h>

// Runs fn(param) on a new thread holding this module; the thread's exit code
// is what fn answers. The thread's handle, or NULL with the last error set.
HANDLE StartModuleThread(LPTHREAD_START_ROUTINE fn, LPVOID param);
