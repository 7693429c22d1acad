#pragma once
// Binary file over a Win32 handle. Open reports failure through its return
// value and an optional CFileException; every other operation throws a
// heap CFileException* on failure, which the catcher deletes with Delete().
#include "CString.h"
#include <windows.h>

class CFileException {
public:
    enum Cause {
        none = 0,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };

    CFileException(int cause = none, LONG lOsError = 0, const char* pszFileName = nullptr)
        : m_cause(cause), m_lOsError(lOsError), m_strFileName(pszFileName) {}
    virtual ~CFileException() = default;

    // Heap exceptions are deleted by whoever catches them.
    void Delete() { delete this; }
    static int OsErrorToCause(LONG lOsError);
    [[noreturn]] static void ThrowOsError(LONG lOsError, const char* pszFileName = nullptr);

    int m_cause;
    LONG m_lOsError; // GetLastError() of the failed call
    CString m_strFileName;
};

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,   // used by CStdioFile
        typeBinary = 0x8000, // used by CStdioFile
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile();
    explicit CFile(HANDLE hFile);
    // Opens or throws a CFileException*.
    CFile(const char* pszFileName, UINT nOpenFlags);
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();

    virtual BOOL Open(const char* pszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    virtual UINT Read(void* pBuf, UINT nCount);
    virtual void Write(const void* pBuf, UINT nCount);
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG nNewLen);
    virtual void Flush();
    virtual void Close();
    // Closes without throwing; for clean-up paths.
    virtual void Abort();

    bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
    CString GetFileName() const;

    static void Remove(const char* pszFileName);

    HANDLE m_hFile;

protected:
    bool m_bCloseOnDelete;
    CString m_strFileName;
};
