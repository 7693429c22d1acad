/*
 * Shows the system Save As box for one file: MakeFileFilter turns the filter text into the box's
 * filter list, the path buffer starts with the initial name, and the chosen path is returned.
 */
#include "SaveFileChooser.h"

#include "FileFilter.h"

#include <vector>

CString ChooseSaveFile(HWND hOwner, const char* pszDefExt, const char* pszInitialFile, const char* pszFilter)
{
    std::vector<char> filter = MakeFileFilter(CString(pszFilter ? pszFilter : ""));
    // Room for a long path: the box answers FNERR_BUFFERTOOSMALL otherwise.
    std::vector<char> path(MAX_PATH * 4, '\0');
    if (pszInitialFile)
        lstrcpynA(path.data(), pszInitialFile, (int)path.size());
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hOwner;
    ofn.lpstrFilter = filter.data();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path.data();
    ofn.nMaxFile = (DWORD)path.size();
    ofn.lpstrDefExt = pszDefExt;
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY;
    if (!GetSaveFileNameA(&ofn))
        return CString();
    return CString(path.data());
}
