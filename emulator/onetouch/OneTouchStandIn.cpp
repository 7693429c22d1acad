// Stand-in for the maker's one-touch component DriverToQuiklet.dll. It
// records every call, one line "<export> <model> <flag>\r\n", in the file
// named by TX_ONETOUCH_LOG (else %TEMP%\DriverToQuiklet.log), and answers
// the integer in TX_ONETOUCH_RESULT (else 0, success). Built in three forms:
// the current component (both exports), an older one ("DriverToQuiklet"
// only) and one with neither (only "DriverToQuiklet2", which is not one of
// the component's names).
#include <windows.h>
#include <cstdio>
#include <cstdlib>

namespace {

void LogPath(char (&path)[MAX_PATH])
{
    const DWORD n = GetEnvironmentVariableA("TX_ONETOUCH_LOG", path, MAX_PATH);
    if (n > 0 && n < MAX_PATH)
        return;
    const DWORD t = GetTempPathA(MAX_PATH, path);
    if (t == 0 || t + sizeof("DriverToQuiklet.log") > MAX_PATH) {
        path[0] = 0;
        return;
    }
    lstrcatA(path, "DriverToQuiklet.log");
}

void Record(const char* exportName, const char* model, int flag)
{
    char path[MAX_PATH];
    LogPath(path);
    if (!path[0])
        return;
    char line[512];
    const int len = snprintf(line, sizeof line, "%s %s %d\r\n", exportName, model ? model : "(null)", flag);
    if (len <= 0)
        return;
    HANDLE h = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(h, line, (DWORD)(len < (int)sizeof line ? len : (int)sizeof line - 1), &written, NULL);
    CloseHandle(h);
}

int Result()
{
    char text[32];
    const DWORD n = GetEnvironmentVariableA("TX_ONETOUCH_RESULT", text, sizeof text);
    return n > 0 && n < sizeof text ? atoi(text) : 0;
}

} // namespace

#ifdef TX_ONETOUCH_EXPORT3
extern "C" __declspec(dllexport) int WINAPI DriverToQuiklet3(const char* pszModelName, int nFlag)
{
    Record("DriverToQuiklet3", pszModelName, nFlag);
    return Result();
}
#endif

#ifdef TX_ONETOUCH_EXPORT1
extern "C" __declspec(dllexport) int WINAPI DriverToQuiklet(const char* pszModelName, int nFlag)
{
    Record("DriverToQuiklet", pszModelName, nFlag);
    return Result();
}
#endif

#if !defined(TX_ONETOUCH_EXPORT3) && !defined(TX_ONETOUCH_EXPORT1)
// Neither of the component's names, so nobody should find it.
extern "C" __declspec(dllexport) int WINAPI DriverToQuiklet2(const char* pszModelName, int nFlag)
{
    Record("DriverToQuiklet2", pszModelName, nFlag);
    return Result();
}
#endif
