/*
 * Shows the shell's folder browser, unless a test installed a function with AfxSetFolderChooser,
 * which then answers every call until set back to null.
 */
#include "FolderChooser.h"

#include <shlobj.h>

namespace {

AFX_FOLDER_CHOOSER g_pfnChooser = nullptr;

} // namespace

void AfxSetFolderChooser(AFX_FOLDER_CHOOSER pfnChooser)
{
    g_pfnChooser = pfnChooser;
}

int AfxChooseFolder(HWND hWndOwner, LPCSTR lpszTitle, UINT nFlags, CString& path)
{
    if (g_pfnChooser)
        return g_pfnChooser(hWndOwner, lpszTitle, nFlags, path);
    // Success includes S_FALSE, meaning already initialised on this thread, which CoUninitialize
    // must balance too.
    const HRESULT hrInit = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    char display[MAX_PATH] = "";
    BROWSEINFOA bi = {};
    bi.hwndOwner = hWndOwner;
    bi.pszDisplayName = display;
    bi.lpszTitle = lpszTitle;
    bi.ulFlags = nFlags;
    int result = FolderCancelled;
    if (PIDLIST_ABSOLUTE pidl = SHBrowseForFolderA(&bi)) {
        char folder[MAX_PATH] = "";
        if (SHGetPathFromIDListA(pidl, folder)) {
            path = folder;
            result = FolderChosen;
        } else {
            result = FolderWithoutPath;
        }
        // Saved and restored so GetLastError still explains a FolderWithoutPath answer after the
        // frees.
        const DWORD dwError = GetLastError();
        CoTaskMemFree(pidl);
        SetLastError(dwError);
    }
    if (SUCCEEDED(hrInit)) {
        const DWORD dwError = GetLastError();
        CoUninitialize();
        SetLastError(dwError);
    }
    return result;
}
