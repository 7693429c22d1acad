#include "AppendFile.h"
#include "File.h"

BOOL AppendToFile(const char* pszPath, const void* pData, size_t nBytes)
{
    CFile file;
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
