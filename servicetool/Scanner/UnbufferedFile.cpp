/*
 * Reads and writes one existing file through unbuffered, overlapped I/O, always at offset 0 and
 * always in whole sectors. Open fixes the capacity from the file size and allocates a page-aligned
 * sector buffer of that size. Write sends the caller's bytes rounded up to whole sectors, while
 * Read always lands in the sector buffer and then copies out. Both go through Transfer, which
 * waits on the channel's own event for at most the timeout and cancels the transfer when the wait
 * fails. The sector size must be set before Open.
 */
#include "UnbufferedFile.h"
#include <cstring>

CUnbufferedFile::~CUnbufferedFile()
{
    Close();
}

void CUnbufferedFile::Close()
{
    m_hFile.Close();
    m_hEvent.Close();
    if (m_pSectorBuffer) {
        VirtualFree(m_pSectorBuffer, 0, MEM_RELEASE);
        m_pSectorBuffer = nullptr;
    }
    m_nCapacity = 0;
    m_nByteCount = 0;
    m_pCallerBuffer = nullptr;
}

BOOL CUnbufferedFile::Open(const char* pszPath)
{
    Close();
    // A zero sector size would make the capacity arithmetic below divide by zero.
    if (m_nSectorSize == 0)
        return FALSE;
    m_hFile.Reset(CreateFileA(pszPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OVERLAPPED | FILE_FLAG_NO_BUFFERING, nullptr));
    if (!m_hFile.IsValid())
        return FALSE;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_hFile, &size) || size.QuadPart < (LONGLONG)m_nSectorSize) {
        Close();
        return FALSE;
    }
    // Rounded down to whole sectors: a 5000-byte file with 512-byte sectors gives 4608.
    unsigned long long capacity = (unsigned long long)size.QuadPart / m_nSectorSize * m_nSectorSize;
    // A transfer length travels in a DWORD.
    if (capacity > 0x80000000ull)
        capacity = 0x80000000ull / m_nSectorSize * m_nSectorSize;
    m_nCapacity = (size_t)capacity;
    m_hEvent.Reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    // Page-aligned, which satisfies the alignment unbuffered I/O asks for.
    m_pSectorBuffer = (BYTE*)VirtualAlloc(nullptr, m_nCapacity, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!m_hEvent || !m_pSectorBuffer) {
        Close();
        return FALSE;
    }
    return TRUE;
}

size_t CUnbufferedFile::RoundUp(size_t nBytes) const
{
    if (m_nSectorSize == 0)
        return nBytes;
    return (nBytes + m_nSectorSize - 1) / m_nSectorSize * m_nSectorSize;
}

BOOL CUnbufferedFile::Transfer(Direction dir, void* pBuffer, size_t nBytes)
{
    // nBytes is already rounded here; the capacity limit keeps it within the sector buffer and
    // within the DWORD cast below.
    if (!m_hFile.IsValid() || nBytes == 0 || nBytes > m_nCapacity)
        return FALSE;
    OVERLAPPED ov;
    memset(&ov, 0, sizeof(ov));
    ov.hEvent = m_hEvent;
    ResetEvent(m_hEvent);
    DWORD done = 0;
    BOOL ok = dir == Out ? WriteFile(m_hFile, pBuffer, (DWORD)nBytes, &done, &ov)
                         : ReadFile(m_hFile, pBuffer, (DWORD)nBytes, &done, &ov);
    if (!ok) {
        if (GetLastError() != ERROR_IO_PENDING)
            return FALSE;
        if (WaitForSingleObject(m_hEvent, m_dwTimeout) != WAIT_OBJECT_0) {
            // The buffer must not be reused while the transfer may still
            // touch it.
            CancelIoEx(m_hFile, &ov);
            GetOverlappedResult(m_hFile, &ov, &done, TRUE);
            return FALSE;
        }
        if (!GetOverlappedResult(m_hFile, &ov, &done, FALSE))
            return FALSE;
    }
    // A transfer that moved fewer bytes than asked counts as a failure.
    return done == nBytes;
}

BOOL CUnbufferedFile::Write(const void* pData, size_t nBytes)
{
    m_pCallerBuffer = const_cast<void*>(pData);
    m_nByteCount = nBytes;
    return Transfer(Out, m_pCallerBuffer, RoundUp(nBytes));
}

BOOL CUnbufferedFile::Read(void* pData, size_t nBytes)
{
    m_pCallerBuffer = pData;
    m_nByteCount = nBytes;
    // pData is not the transfer target; a rounded size larger than the capacity fails here, before
    // any copy.
    if (!Transfer(In, m_pSectorBuffer, RoundUp(nBytes)))
        return FALSE;
    if (pData && pData != m_pSectorBuffer)
        memcpy(pData, m_pSectorBuffer, nBytes);
    return TRUE;
}
