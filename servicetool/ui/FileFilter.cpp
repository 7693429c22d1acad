/*
 * Runs the class library's file dialog for one open or save choice; a null owner gives no parent
 * window, and any result other than IDOK returns an empty path.
 */
#include "FileFilter.h"

#include "CFileDialog.h"
#include "CWnd.h"

CString ChooseFile(HWND hOwner, BOOL bOpen, const CString& strFilter, const char* pszDefExt, DWORD dwFlags,
                   const char* pszInitial)
{
    CFileDialog dlg(bOpen, pszDefExt, pszInitial, dwFlags, strFilter, hOwner ? CWnd::FromHandle(hOwner) : nullptr);
    if (dlg.DoModal() != IDOK)
        return CString();
    return dlg.GetPathName();
}
