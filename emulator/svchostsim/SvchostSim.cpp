// svchost-sim: the scanner-event service as the plug-ins see it. Loads a
// plug-in by full path and calls its exports with the emulated scanner's
// device object (or none), printing what comes back.
// Usage: svchost-sim <plug-in path> [options] <steps>...
//   null             hand NULL instead of a device object
//   threads:<n>      run each "notify" step on n threads at once (default 1)
//   init:<key>       Initialize(NULL, HKCU\<key>), the device parameters key
//   arrival          DeviceArrival(device)
//   notify:<n>       GetNotification(device) n times (per thread)
//   record:<name>    print the 96 bytes of the named shared record
//   log              print the command blocks the device received
//   pipe:<code>:<name>  a pipe that "cycle" connects to (repeatable), and
//                    the code its client asks once the plug-in is unloaded
//   cycle:<n>        n times: GetNotification(device) once, a client on
//                    each pipe (one that holds the lock on the first), the
//                    plug-in unloaded with its clients connected, each
//                    client then sending its code and reading the 4-byte
//                    reply, and the plug-in loaded again; then prints
//                    "cycles <n> clients <connected> answered <a> threads
//                    running <r> left <k>": of the threads that started in
//                    the plug-in, r ran before the unloads and k after them
#include "EmuControl.h"
#include "SystemLibrary.h"

#include <windows.h>
#include <sti.h>
#include <tlhelp32.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

typedef BOOL (*PFN_Initialize)(void*, HKEY);
typedef BOOL (*PFN_DeviceArrival)(IStiDevice*);
typedef GUID (*PFN_GetNotification)(IStiDevice*);

CRITICAL_SECTION g_print;

void Say(const char* format, ...)
{
    EnterCriticalSection(&g_print);
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    printf("\n");
    fflush(stdout);
    LeaveCriticalSection(&g_print);
}

IStiDevice* OpenDevice(IStillImageW** sti)
{
    HMODULE h = LoadSystemLibrary(L"sti.dll");
    typedef HRESULT(WINAPI * PFN_Create)(HINSTANCE, DWORD, IStillImageW**, LPUNKNOWN);
    PFN_Create create = h ? reinterpret_cast<PFN_Create>(reinterpret_cast<void*>(GetProcAddress(h, "StiCreateInstanceW")))
                          : NULL;
    if (!create || create(GetModuleHandleW(NULL), STI_VERSION, sti, NULL) != S_OK)
        return NULL;
    DWORD count = 0;
    LPVOID list = NULL;
    IStiDevice* device = NULL;
    if ((*sti)->GetDeviceList(0, 0, &count, &list) == S_OK && count) {
        (*sti)->CreateDevice(static_cast<STI_DEVICE_INFORMATIONW*>(list)[0].szDeviceInternalName,
                             STI_DEVICE_CREATE_BOTH, &device, NULL);
        LocalFree(list);
    }
    return device;
}

struct NotifyJob {
    PFN_GetNotification notify;
    IStiDevice* device;
    int calls;
};

DWORD WINAPI NotifyThread(LPVOID p)
{
    NotifyJob* job = static_cast<NotifyJob*>(p);
    for (int i = 0; i < job->calls; ++i) {
        const GUID g = job->notify(job->device);
        wchar_t text[64];
        StringFromGUID2(g, text, 64);
        Say("GUID %ls", text);
    }
    return 0;
}

typedef LONG(WINAPI* PFN_NtQueryInformationThread)(HANDLE, int, PVOID, ULONG, PULONG);
const int kThreadQuerySetWin32StartAddress = 9;

// Threads of this process whose start address lies in [base, base + size).
int ThreadsStartedIn(ULONG_PTR base, ULONG_PTR size)
{
    PFN_NtQueryInformationThread query = reinterpret_cast<PFN_NtQueryInformationThread>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (!query || snap == INVALID_HANDLE_VALUE)
        return -1;
    int n = 0;
    THREADENTRY32 te = {sizeof te};
    for (BOOL more = Thread32First(snap, &te); more; more = Thread32Next(snap, &te)) {
        if (te.th32OwnerProcessID != GetCurrentProcessId())
            continue;
        HANDLE t = OpenThread(THREAD_QUERY_INFORMATION, FALSE, te.th32ThreadID);
        ULONG_PTR start = 0;
        if (t && query(t, kThreadQuerySetWin32StartAddress, &start, sizeof start, NULL) == 0 && start >= base &&
            start < base + size)
            ++n;
        if (t)
            CloseHandle(t);
    }
    CloseHandle(snap);
    return n;
}

ULONG_PTR ImageSize(HMODULE h)
{
    const BYTE* image = reinterpret_cast<const BYTE*>(h);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    return reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew)->OptionalHeader.SizeOfImage;
}

// A client of the pipe, connected within ten seconds, or none.
HANDLE ConnectPipe(const std::string& name)
{
    const DWORD start = GetTickCount();
    for (;;) {
        HANDLE c = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
        if (c != INVALID_HANDLE_VALUE || GetTickCount() - start > 10000)
            return c;
        if (GetLastError() == ERROR_PIPE_BUSY)
            WaitNamedPipeA(name.c_str(), 1000);
        else
            Sleep(20);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    InitializeCriticalSection(&g_print);
    if (argc < 2) {
        fprintf(stderr, "usage: svchost-sim <plug-in path> [options] <steps>...\n");
        return 2;
    }
    wchar_t plugin[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, argv[1], -1, plugin, MAX_PATH);
    HMODULE h = LoadLibraryW(plugin);
    if (!h) {
        Say("load failed %lu", GetLastError());
        return 1;
    }
    PFN_Initialize initialize = reinterpret_cast<PFN_Initialize>(reinterpret_cast<void*>(GetProcAddress(h, "Initialize")));
    PFN_DeviceArrival arrival =
        reinterpret_cast<PFN_DeviceArrival>(reinterpret_cast<void*>(GetProcAddress(h, "DeviceArrival")));
    PFN_GetNotification notify =
        reinterpret_cast<PFN_GetNotification>(reinterpret_cast<void*>(GetProcAddress(h, "GetNotification")));
    if (!initialize || !arrival || !notify) {
        Say("exports missing");
        return 1;
    }
    bool useNull = false;
    int threads = 1;
    struct Pipe {
        std::string name;
        DWORD code;
    };
    std::vector<Pipe> pipes;
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "null") == 0)
            useNull = true;
        else if (strncmp(argv[i], "threads:", 8) == 0)
            threads = atoi(argv[i] + 8);
        else if (strncmp(argv[i], "pipe:", 5) == 0) {
            char* name = NULL;
            const DWORD code = strtoul(argv[i] + 5, &name, 0);
            if (*name == ':')
                pipes.push_back({name + 1, code});
        }
    }
    IStillImageW* sti = NULL;
    IStiDevice* device = useNull ? NULL : OpenDevice(&sti);
    if (!useNull && !device) {
        Say("no device");
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const char* step = argv[i];
        if (strncmp(step, "init:", 5) == 0) {
            HKEY key = NULL;
            RegCreateKeyExA(HKEY_CURRENT_USER, step + 5, 0, NULL, 0, KEY_READ, NULL, &key, NULL);
            Say("Initialize %d", initialize(NULL, key) ? 1 : 0);
            if (key)
                RegCloseKey(key);
        } else if (strcmp(step, "arrival") == 0) {
            Say("DeviceArrival %d", arrival(device) ? 1 : 0);
        } else if (strncmp(step, "notify:", 7) == 0) {
            NotifyJob job = {notify, device, atoi(step + 7)};
            std::vector<HANDLE> running;
            for (int t = 0; t < threads; ++t)
                running.push_back(CreateThread(NULL, 0, NotifyThread, &job, 0, NULL));
            for (HANDLE r : running) {
                WaitForSingleObject(r, INFINITE);
                CloseHandle(r);
            }
        } else if (strncmp(step, "record:", 7) == 0) {
            HANDLE m = OpenFileMappingA(FILE_MAP_READ, FALSE, step + 7);
            const BYTE* view = m ? static_cast<const BYTE*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 96)) : NULL;
            std::string hex;
            for (int b = 0; view && b < 96; ++b) {
                char two[4];
                snprintf(two, sizeof two, "%02X", view[b]);
                hex += two;
            }
            Say("record %s", view ? hex.c_str() : "missing");
            if (view)
                UnmapViewOfFile(view);
            if (m)
                CloseHandle(m);
        } else if (strncmp(step, "cycle:", 6) == 0) {
            const int cycles = atoi(step + 6);
            int connected = 0, answered = 0, running = 0, left = 0;
            for (int c = 0; c < cycles && h && notify; ++c) {
                notify(device);
                std::vector<std::pair<HANDLE, DWORD>> clients;
                for (const Pipe& pipe : pipes) {
                    HANDLE client = ConnectPipe(pipe.name);
                    if (client == INVALID_HANDLE_VALUE)
                        continue;
                    ++connected;
                    DWORD written = 0;
                    const BYTE lock[4] = {3, 0, 0, 0};
                    if (clients.empty())
                        WriteFile(client, lock, sizeof lock, &written, NULL);
                    clients.push_back({client, pipe.code});
                }
                const ULONG_PTR base = reinterpret_cast<ULONG_PTR>(h), size = ImageSize(h);
                running += ThreadsStartedIn(base, size);
                FreeLibrary(h);
                left += ThreadsStartedIn(base, size);
                for (const auto& client : clients) {
                    const BYTE code[4] = {(BYTE)client.second, (BYTE)(client.second >> 8),
                                          (BYTE)(client.second >> 16), (BYTE)(client.second >> 24)};
                    BYTE reply[4];
                    DWORD n = 0, total = 0;
                    bool ok = WriteFile(client.first, code, sizeof code, &n, NULL) && n == sizeof code;
                    while (ok && total < sizeof reply) {
                        ok = ReadFile(client.first, reply + total, sizeof reply - total, &n, NULL) && n > 0;
                        total += n;
                    }
                    answered += ok;
                    CloseHandle(client.first);
                }
                h = LoadLibraryW(plugin);
                notify = h ? reinterpret_cast<PFN_GetNotification>(
                                 reinterpret_cast<void*>(GetProcAddress(h, "GetNotification")))
                           : NULL;
            }
            Say("cycles %d clients %d answered %d threads running %d left %d", cycles, connected, answered, running,
                left);
        } else if (strcmp(step, "log") == 0) {
            CEmuControl emu;
            if (!emu.Load())
                continue;
            for (const EmuLogEntry& e : emu.Entries(EMU_LOG_ESCAPE)) {
                std::string hex;
                for (DWORD b = 0; b < e.cdbLength; ++b) {
                    char two[4];
                    snprintf(two, sizeof two, b ? " %02X" : "%02X", e.cdb[b]);
                    hex += two;
                }
                Say("block %s", hex.c_str());
            }
        }
    }
    if (device)
        device->Release();
    if (sti)
        sti->Release();
    return 0;
}
