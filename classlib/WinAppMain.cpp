// Entry point of programs that have no main() of their own: the linker
// pulls this file from the library only for them. The one global
// application object already exists when it runs.
#include "WinApp.h"

// Referenced by the application object's constructor. The library is
// scanned before the runtime's own main() asks for WinMain, so without
// this anchor a program without main() would not find it.
extern "C" const int tx_winmain_anchor = 1;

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
    return code;
}
