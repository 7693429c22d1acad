// cplhost [--refuse] <full path of the extension DLL>
// Opens the emulated scanner's properties with the extension's pages, as
// the scanner control panel does. Exit code: 0 when the sheet was shown,
// 1 when the extension added no page, 2 on a usage or set-up error.
#include "CplHost.h"

#include <stdio.h>
#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    bool bAccept = true;
    const WCHAR* pszPath = NULL;
    for (int i = 1; argv && i < argc; ++i) {
        if (lstrcmpW(argv[i], L"--refuse") == 0)
            bAccept = false;
        else
            pszPath = argv[i];
    }
    int code = 2;
    CCplHost host;
    if (!pszPath)
        fwprintf(stderr, L"usage: cplhost [--refuse] <extension.dll>\n");
    else if (FAILED(host.LoadDeviceInfo()))
        fwprintf(stderr, L"cplhost: no still-image device\n");
    else if (!host.LoadExtension(pszPath))
        fwprintf(stderr, L"cplhost: %ls has no EnumStiPropPages\n", pszPath);
    else if (!host.Enumerate(bAccept) || host.PageCount() == 0)
        code = 1;
    else {
        host.ShowSheet();
        code = 0;
    }
    if (argv)
        LocalFree(argv);
    return code;
}
