/*
 * Appends whole entries to a log file, either with a fresh open for each entry or through one
 * CHeldAppendFile handle that is kept until Close or destruction. Both seek to the end just before
 * each write.
 */
#include "AppendFile.h"
#include "File.h"

BOOL AppendToFile(const char* pszPath, const void* pData, size_t nBytes)
{
    CFile file;
    // modeNoTruncate keeps earlier entries, while modeCreate still makes a missing file.
    if (!file.Open(pszPath, CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate | CFile::shareDenyWrite))
        return FALSE;
    try {
        file.SeekToEnd();
        file.Write(pData, (UINT)nBytes);
        file.Close();
    } catch (CFileException* e) {
        e->Delete();
        file.Abort();
        return FALSE;
    }
    return TRUE;
}

BOOL CHeldAppendFile::Append(const char* pszPath, const void* pData, size_t nBytes)
{
    if (m_hFile == INVALID_HANDLE_VALUE) {
        m_hFile = CreateFileA(pszPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (m_hFile == INVALID_HANDLE_VALUE)
            return FALSE;
    }
    LARGE_INTEGER zero = {};
    DWORD written = 0;
    // written must equal nBytes; a partial entry also counts as a failure.
    if (SetFilePointerEx(m_hFile, zero, NULL, FILE_END) &&
        WriteFile(m_hFile, pData, (DWORD)nBytes, &written, NULL) && written == (DWORD)nBytes)
        return TRUE;
    Close();
    return FALSE;
}

void CHeldAppendFile::Close()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
}
