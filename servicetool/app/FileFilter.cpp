/*
 * Builds the NUL-separated, double-NUL-terminated filter list that the common file dialogs expect
 * from "|"-separated text, and runs the open or save dialog with it.
 */
#include "FileFilter.h"

#include <commdlg.h>

std::vector<char> MakeFileFilter(const CString& strFilter)
{
    std::vector<char> filter(strFilter.GetString(), strFilter.GetString() + strFilter.GetLength());
    // Each "|" becomes a NUL byte, so "MOT|*.mot||" becomes MOT, NUL, *.mot, NUL, NUL; the two NUL
    // bytes appended after it end the list even when the text has no trailing bars.
    for (char& c : filter)
        if (c == '|')
            c = '\0';
    filter.push_back('\0');
    filter.push_back('\0');
    return filter;
}

CString ChooseFile(HWND hOwner, BOOL bOpen, const CString& strFilter, const char* pszDefExt, DWORD dwFlags,
                   const char* pszInitial, int* pnNameOffset)
{
    std::vector<char> filter = MakeFileFilter(strFilter);
    // An initial name longer than the buffer is cut by lstrcpynA, which always terminates the
    // copy.
    char path[MAX_PATH * 4] = "";
    if (pszInitial)
        lstrcpynA(path, pszInitial, (int)sizeof path);
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hOwner;
    ofn.lpstrFilter = filter.data();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path;
    ofn.nMaxFile = (DWORD)sizeof path;
    ofn.lpstrDefExt = pszDefExt;
    ofn.Flags = dwFlags;
    // Cancelling and a dialog error both return an empty path.
    if (!(bOpen ? GetOpenFileNameA(&ofn) : GetSaveFileNameA(&ofn)))
        return CString();
    if (pnNameOffset)
        *pnNameOffset = ofn.nFileOffset;
    return CString(path);
}
