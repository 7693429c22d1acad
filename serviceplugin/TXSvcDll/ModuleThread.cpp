#include "ModuleThread.h"

#include <new>

namespace {

struct ThreadStart {
    LPTHREAD_START_ROUTINE fn;
    LPVOID param;
    HMODULE module;
};

DWORD WINAPI RunInModule(LPVOID p)
{
    const ThreadStart start = *static_cast<ThreadStart*>(p);
    delete static_cast<ThreadStart*>(p);
    const DWORD code = start.fn(start.param);
    // Our reference kept this code loaded until now; the system lets it go
    // and ends the thread without coming back here.
    FreeLibraryAndExitThread(start.module, code);
}

}  // namespace

HANDLE StartModuleThread(LPTHREAD_START_ROUTINE fn, LPVOID param)
{
    HMODULE module = NULL;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&RunInModule)), &module))
        return NULL;
    ThreadStart* start = new (std::nothrow) ThreadStart{fn, param, module};
    HANDLE thread = start ? CreateThread(NULL, 0, RunInModule, start, 0, NULL) : NULL;
    if (!thread) {
        const DWORD error = start ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
        delete start;
        FreeLibrary(module);
        SetLastError(error);
    }
    return thread;
}
