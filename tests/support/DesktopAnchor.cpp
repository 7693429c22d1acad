// desktopanchor: holds a wine session's desktop open for a whole test run.
//
// Wine closes a desktop about a second after the last program using it ends,
// and the next program to show a window starts the desktop's process again
// and waits a limited time for it. Tests run one after another in a slot,
// so nearly every dialog test paid for a new desktop, and on a loaded
// machine the wait ran out: the test's dialog was never created. Started
// once per prefix before the tests (scripts/ui-slots.sh), this program keeps
// the desktop in use until the run's wineserver -k ends it.
//
//   desktopanchor.exe <ready-file>
// writes <ready-file> once the desktop answers, so the run starts its tests
// only then; exits 1 if the desktop never came up.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 2)
        return 2;

    // The first call starts the desktop's process and waits for it; on a
    // busy machine that wait can fail, so ask again for a while.
    HWND desktop = nullptr;
    for (int attempt = 0; attempt < 12 && desktop == nullptr; ++attempt) {
        desktop = GetDesktopWindow();
        if (desktop == nullptr)
            Sleep(5000);
    }
    if (desktop == nullptr)
        return 1;

    HANDLE ready = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready == INVALID_HANDLE_VALUE)
        return 3;
    DWORD written = 0;
    const BOOL wrote = WriteFile(ready, "ready\n", 6, &written, nullptr);
    CloseHandle(ready);
    if (!wrote || written != 6)
        return 3;
    LocalFree(argv);

    // No window of its own: nothing a test broadcasts waits on this program.
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    return 0;
}
