/*
 * Wraps a Win32 file handle. Open turns the mode, share and create flags into CreateFileA
 * arguments. Read, Write, Seek and the length and flush calls turn Win32 failures into
 * CFileException objects created with new and thrown as pointers, with OsErrorToCause choosing the
 * cause. Only a successful Open sets m_bCloseOnDelete, so a handle given to the constructor is not
 * closed by the destructor. Close and Abort both reset the handle and the flag.
 */
#include "File.h"

int CFileException::OsErrorToCause(LONG lOsError)
{
    // Codes not listed fall to genericException; existing-file errors count as accessDenied.
    switch (lOsError) {
    case NO_ERROR: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_CURRENT_DIRECTORY: return removeCurrentDir;
    case ERROR_CANNOT_MAKE: return directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE: return hardIO;
    default: return genericException;
    }
}

void CFileException::ThrowOsError(LONG lOsError, const char* pszFileName)
{
    throw new CFileException(OsErrorToCause(lOsError), lOsError, pszFileName);
}

CFile::CFile() : m_hFile(INVALID_HANDLE_VALUE), m_bCloseOnDelete(false) {}

CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(false) {}

CFile::CFile(const char* pszFileName, UINT nOpenFlags) : CFile()
{
    CFileException e;
    // On failure, a heap copy of the filled exception is thrown, so a constructed object always
    // holds an open handle.
    if (!Open(pszFileName, nOpenFlags, &e))
        throw new CFileException(e);
}

CFile::~CFile()
{
    if (IsOpen() && m_bCloseOnDelete)
        Abort();
}

BOOL CFile::Open(const char* pszFileName, UINT nOpenFlags, CFileException* pError)
{
    // A handle this object opened is closed without error checking; a handle from the constructor
    // is only dropped.
    if (IsOpen() && m_bCloseOnDelete)
        Abort();
    m_hFile = INVALID_HANDLE_VALUE;
    // The name is kept for later exceptions and for GetFileName.
    m_strFileName = pszFileName;

    DWORD access = 0;
    // The two low bits choose the access; any combination other than the three modes fails with
    // ERROR_INVALID_PARAMETER.
    switch (nOpenFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default:
        if (pError)
            *pError = CFileException(CFileException::genericException, ERROR_INVALID_PARAMETER, pszFileName);
        return FALSE;
    }
    DWORD share = 0;
    // Share combinations not listed leave share at 0, the same as exclusive.
    switch (nOpenFlags & 0x70) {
    case shareCompat:
    case shareExclusive: share = 0; break;
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: break;
    }
    DWORD disposition = OPEN_EXISTING;
    // modeCreate alone truncates an existing file; with modeNoTruncate, an existing file is opened
    // with its contents kept.
    if (nOpenFlags & modeCreate)
        disposition = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;

    // The handle is inheritable unless modeNoInherit is given.
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, (nOpenFlags & modeNoInherit) ? FALSE : TRUE};
    // A null name is passed as an empty string.
    HANDLE h = CreateFileA(pszFileName ? pszFileName : "", access, share, &sa, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (pError) {
            LONG err = (LONG)GetLastError();
            *pError = CFileException(CFileException::OsErrorToCause(err), err, pszFileName);
        }
        return FALSE;
    }
    m_hFile = h;
    m_bCloseOnDelete = true;
    return TRUE;
}

UINT CFile::Read(void* pBuf, UINT nCount)
{
    if (nCount == 0)
        return 0;
    DWORD got = 0;
    if (!ReadFile(m_hFile, pBuf, nCount, &got, nullptr)) {
        LONG err = (LONG)GetLastError();
        // End of file and a broken pipe return 0 bytes instead of throwing.
        if (err == ERROR_HANDLE_EOF || err == ERROR_BROKEN_PIPE)
            return 0;
        CFileException::ThrowOsError(err, m_strFileName);
    }
    return got;
}

void CFile::Write(const void* pBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    DWORD written = 0;
    if (!WriteFile(m_hFile, pBuf, nCount, &written, nullptr))
        CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
    // A short write is reported as diskFull.
    if (written != nCount)
        throw new CFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    // Any nFrom other than begin or current is treated as FILE_END.
    DWORD method = nFrom == begin ? FILE_BEGIN : nFrom == current ? FILE_CURRENT : FILE_END;
    LARGE_INTEGER dist, pos;
    dist.QuadPart = lOff;
    if (!SetFilePointerEx(m_hFile, dist, &pos, method))
        CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
    return (ULONGLONG)pos.QuadPart;
}

ULONGLONG CFile::GetPosition() const
{
    LARGE_INTEGER zero, pos;
    zero.QuadPart = 0;
    // A zero move from the current position reports the position without changing it.
    if (!SetFilePointerEx(m_hFile, zero, &pos, FILE_CURRENT))
        CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
    return (ULONGLONG)pos.QuadPart;
}

ULONGLONG CFile::GetLength() const
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_hFile, &size))
        CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
    return (ULONGLONG)size.QuadPart;
}

void CFile::SetLength(ULONGLONG nNewLen)
{
    // SetEndOfFile cuts or extends the file at the file pointer, so the pointer is left at
    // nNewLen.
    Seek((LONGLONG)nNewLen, begin);
    if (!SetEndOfFile(m_hFile))
        CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
}

void CFile::Flush()
{
    // Flushing a closed file does nothing.
    if (!IsOpen())
        return;
    if (!FlushFileBuffers(m_hFile))
        CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
}

void CFile::Close()
{
    BOOL ok = TRUE;
    LONG err = 0;
    if (IsOpen()) {
        ok = CloseHandle(m_hFile);
        // The error code is read right after CloseHandle, and the state is reset before the throw,
        // so the object counts as closed even when closing fails.
        err = (LONG)GetLastError();
    }
    m_hFile = INVALID_HANDLE_VALUE;
    m_bCloseOnDelete = false;
    if (!ok)
        CFileException::ThrowOsError(err, m_strFileName);
}

void CFile::Abort()
{
    // Abort ignores errors; the destructor and Open rely on it never throwing.
    if (IsOpen())
        CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_bCloseOnDelete = false;
}

CString CFile::GetFileName() const
{
    int slash = -1;
    for (int i = 0; i < m_strFileName.GetLength(); ++i) {
        char c = m_strFileName[i];
        // A colon also counts as a separator. The second byte of a double-byte character is
        // skipped so that it is never taken for a separator. For "C:\dir\a.txt" the last separator
        // is at index 6 and the result is "a.txt"; with no separator the whole name is returned.
        if (c == '\\' || c == '/' || c == ':')
            slash = i;
        else if (IsDBCSLeadByte((BYTE)c) && i + 1 < m_strFileName.GetLength())
            ++i;
    }
    return m_strFileName.Mid(slash + 1);
}

void CFile::Remove(const char* pszFileName)
{
    // On failure, the exception carries the name that was given, since this is not tied to any
    // open file.
    if (!DeleteFileA(pszFileName))
        CFileException::ThrowOsError((LONG)GetLastError(), pszFileName);
}

