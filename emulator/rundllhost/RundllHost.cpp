// rundllhost: calls a DLL entry the way rundll32 does, but with a hidden
// window of its own as the entry's window.
// Usage: rundllhost <dll path> <entry> [command line for the entry]
#include <windows.h>

#include <stdio.h>

typedef void(CALLBACK* PFN_Entry)(HWND, HINSTANCE, LPSTR, int);

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: rundllhost <dll path> <entry> [command line]\n");
        return 2;
    }
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "RundllHostWindow";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "RundllHostWindow", "rundllhost", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, NULL, NULL,
                                  wc.hInstance, NULL);
    HMODULE dll = LoadLibraryA(argv[1]);
    PFN_Entry entry = dll ? reinterpret_cast<PFN_Entry>(reinterpret_cast<void*>(GetProcAddress(dll, argv[2]))) : NULL;
    if (!window || !entry) {
        fprintf(stderr, "cannot call %s of %s: %lu\n", argv[2], argv[1], GetLastError());
        return 1;
    }
    char empty[1] = "";
    entry(window, dll, argc > 3 ? argv[3] : empty, SW_SHOWDEFAULT);
    DestroyWindow(window);
    FreeLibrary(dll);
    return 0;
}
