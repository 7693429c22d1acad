/*
 * Runs the system open or save dialog, or a chooser installed in its place, and splits the chosen
 * path into file name and extension. The chooser is process-wide state guarded by one mutex.
 * DoModal copies it out under the lock and calls the copy after the lock is released, so a chooser
 * may itself call AfxSetFileDialogChooser without blocking.
 */
#include "CFileDialog.h"
#include "CDialog.h"
#include "CWnd.h"

#include <algorithm>
#include <commdlg.h>
#include <mutex>

namespace {

std::mutex g_chooserLock;
FileDialogChooser g_chooser;

FileDialogChooser CurrentChooser()
{
    std::lock_guard<std::mutex> hold(g_chooserLock);
    return g_chooser;
}

} // namespace

void AfxSetFileDialogChooser(const FileDialogChooser& chooser)
{
    std::lock_guard<std::mutex> hold(g_chooserLock);
    g_chooser = chooser;
}

std::string MakeFileDialogFilter(const char* pszFilter)
{
    // Every '|' becomes a NUL, then two more NULs follow: "Text|*.txt|" gives "Text\0*.txt\0\0\0",
    // and a null or empty filter gives just the two NULs.
    std::string filter(pszFilter ? pszFilter : "");
    for (char& ch : filter)
        if (ch == '|')
            ch = '\0';
    filter.append(2, '\0');
    return filter;
}

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog), m_strDefExt(lpszDefExt ? lpszDefExt : ""),
      m_strFilter(lpszFilter ? lpszFilter : ""), m_dwFlags(dwFlags), m_pParentWnd(pParentWnd),
      m_strPathName(lpszFileName ? lpszFileName : "")
{
}

INT_PTR CFileDialog::DoModal()
{
    if (FileDialogChooser chooser = CurrentChooser())
        return chooser(*this);

    // The system writes the chosen path back into this buffer; a longer starting name is cut to
    // MAX_PATH - 1 characters.
    char path[MAX_PATH] = "";
    lstrcpynA(path, m_strPathName, MAX_PATH);
    const std::string filter = MakeFileDialogFilter(m_strFilter);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = AfxGetModalOwner(m_pParentWnd);
    ofn.lpstrFilter = m_strFilter.IsEmpty() ? nullptr : filter.c_str();
    ofn.lpstrFile = path;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrDefExt = m_strDefExt.IsEmpty() ? nullptr : (LPCSTR)m_strDefExt;
    // An open dialog always demands that both the file and its folder exist, whatever dwFlags
    // says.
    ofn.Flags = m_dwFlags | OFN_EXPLORER | (m_bOpenFileDialog ? OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST : 0);
    const BOOL ok = m_bOpenFileDialog ? GetOpenFileNameA(&ofn) : GetSaveFileNameA(&ofn);
    // Cancel or a failed call leaves m_strPathName as it was.
    if (!ok)
        return IDCANCEL;
    m_strPathName = path;
    return IDOK;
}

CString CFileDialog::GetFileName() const
{
    // ReverseFind gives -1 when neither slash is present, so Mid(0) returns the whole path;
    // "C:\a/b.txt" gives "b.txt".
    const int slash = std::max(m_strPathName.ReverseFind('\\'), m_strPathName.ReverseFind('/'));
    return m_strPathName.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const
{
    const CString name = GetFileName();
    // Only the last dot counts: "b.tar.gz" gives "gz", and a name with no dot gives an empty
    // string.
    const int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}
