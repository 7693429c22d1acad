#pragma once
// One file of the removable-drive channel, read and written past the system
// cache: every transfer starts at the file's first byte and moves whole
// sectors, so the device on the other side sees exactly what was written.
#include "HandleOwner.h"

#include <windows.h>

class CUnbufferedFile {
public:
    enum { DefaultTimeout = 120000 };

    CUnbufferedFile() = default;
    CUnbufferedFile(const CUnbufferedFile&) = delete;
    CUnbufferedFile& operator=(const CUnbufferedFile&) = delete;
    ~CUnbufferedFile();

    // Set before Open: transfers move multiples of it.
    void SetSectorSize(DWORD nSectorSize) { m_nSectorSize = nSectorSize; }
    DWORD GetSectorSize() const { return m_nSectorSize; }
    // How long one transfer may stay pending.
    void SetTimeout(DWORD dwMilliseconds) { m_dwTimeout = dwMilliseconds; }
    DWORD GetTimeout() const { return m_dwTimeout; }

    // Opens an existing file; FALSE when it cannot be opened, is smaller than
    // one sector or the buffer cannot be had. Reopening first releases what
    // the channel held.
    BOOL Open(const char* pszPath);
    void Close();
    BOOL IsOpen() const { return m_hFile.IsValid(); }

    // The file size rounded down to whole sectors, fixed at Open.
    size_t GetCapacity() const { return m_nCapacity; }
    // Sector-aligned, GetCapacity() bytes: the target of every read, and
    // where a caller builds what it then writes.
    BYTE* GetSectorBuffer() { return m_pSectorBuffer; }

    // Writes nBytes from pData, rounded up to whole sectors, at offset 0.
    // pData must be sector-aligned and hold the rounded size (the sector
    // buffer does). FALSE when that exceeds the capacity or the transfer
    // fails or times out.
    BOOL Write(const void* pData, size_t nBytes);
    // Reads nBytes rounded up to whole sectors at offset 0 into the sector
    // buffer, then copies nBytes of them to pData (when not null).
    BOOL Read(void* pData, size_t nBytes);

    // nBytes rounded up to whole sectors.
    size_t RoundUp(size_t nBytes) const;

private:
    enum Direction { In, Out };
    BOOL Transfer(Direction dir, void* pBuffer, size_t nBytes);

    void* m_pCallerBuffer = nullptr;
    BYTE* m_pSectorBuffer = nullptr;
    size_t m_nCapacity = 0;
    size_t m_nByteCount = 0;
    DWORD m_dwTimeout = DefaultTimeout;
    DWORD m_nSectorSize = 512;
    // Each channel has its own event: a named one could be set by any
    // process and end a wait whose transfer is still running.
    CHandle m_hEvent;
    CHandle m_hFile;
};
