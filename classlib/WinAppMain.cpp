// Entry point of programs that have no main() of their own: the linker
// pulls this file from the library only for them. The one global
// application object already exists when it runs.
#include "WinApp.h"

// Referenced by the application object's constructor. The library is
// scanned before the runtime's own main() asks for WinMain, so without
// this anchor a program without main() would not find it.
extern "C" const int tx_winmain_anchor = 1;

namespace {

// Where a person who started the program from a terminal sees it; a
// program started without one has no standard error, and the debugger's
// output gets it as well.
void ReportWindowNotShown(const CString& strWhat, DWORD dwError)
{
    char text[512];
    wsprintfA(text, "%s: %s could not be shown (error %lu), so the program ends; no window can be opened "
                    "(is the display there?)\r\n",
              AfxGetAppName() ? AfxGetAppName() : "program", (const char*)strWhat, (unsigned long)dwError);
    ::OutputDebugStringA(text);
    HANDLE hErr = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (hErr && hErr != INVALID_HANDLE_VALUE)
        ::WriteFile(hErr, text, (DWORD)lstrlenA(text), &written, nullptr);
}

} // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int nCmdShow)
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return -1;
    pApp->m_hInstance = hInstance;
    pApp->m_lpCmdLine = lpCmdLine;
    pApp->m_nCmdShow = nCmdShow;
    int code = -1;
    try {
        // A dialog program runs entirely inside InitInstance and answers
        // FALSE, so the pump below is for programs that keep running.
        if (!pApp->InitInstance())
            code = pApp->ExitInstance();
        else
            code = pApp->Run();
    } catch (...) {
        code = -1;
    }
    CString strWhat;
    DWORD dwError = 0;
    if (AfxGetWindowNotShown(strWhat, dwError)) {
        ReportWindowNotShown(strWhat, dwError);
        if (code == 0)
            code = 1;
    }
    return code;
}
