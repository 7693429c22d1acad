#pragma once
// The removable-drive transport: a scanner that shows itself as a removable
// drive is driven through two files on it. A command record (header, block
// and any data-out bytes) goes into transfer.dat, the host marks it pending
// and reads the sector back until the device has written its status there;
// data-in bytes come from Indata.dat.
#include "CommandObject.h"
#include "CritSect.h"
#include "UnbufferedFile.h"

// Reads the vendor and product identification of a drive ("R:\"); FALSE
// when the drive cannot say.
typedef BOOL (*PFN_READ_DRIVE_ID)(const char* pszRoot, CString& rVendor, CString& rProduct);

// The storage-property query on the drive's volume.
BOOL ReadStorageDriveId(const char* pszRoot, CString& rVendor, CString& rProduct);

// An accepted name "FIO\<vendor> <product> USB" against a drive's
// identification: the blanks that pad vendor and product are trimmed and
// case is ignored.
BOOL MatchRemovableDriveName(const char* pszAccepted, const char* pszVendor, const char* pszProduct);

class CMEMIF : public CCommandObject {
public:
    // Record layout in transfer.dat.
    enum {
        CdbOffset = 12,
        StatusOffset = 24,
        DataOffset = 40,
        MaxCdbLength = StatusOffset - CdbOffset,
        StatusGood = 0,
        StatusCheckCondition = 2,
    };
    // Longest pause between two looks at the status word.
    enum { MaxPollPauseMs = 16 };

    CMEMIF() = default;
    ~CMEMIF() override;

    int LoadDevice() override;
    void UnloadDevice() override { CloseDevice(); }
    void ReadRaw(const CMsgBuffer& block, void* pBuffer, DWORD nLength) override;
    void WriteRaw(const CMsgBuffer& block, const void* pBuffer, DWORD nLength) override;
    void ExecNoData(const CMsgBuffer& block) override;
    void ResetDevice() override;
    int IsDevicePresent() override;
    DWORD GetDeviceStatus() override { return 0; }
    // A drive's channel is held from the drive's selection on.
    BOOL IsLoaded() const override { return m_Command.IsOpen(); }

    // Writes the saved first sector back to transfer.dat and drops it.
    void CloseDevice();
    // The first removable drive whose identification is accepted and on
    // which both files open; TRUE when one was found.
    BOOL FindDrive();
    // pstrName receives the accepted name that matched.
    BOOL CheckDrive(const char* pszRoot, CString* pstrName = nullptr);
    BOOL OpenCommandFile(const char* pszRoot);
    BOOL OpenDataFile(const char* pszRoot);

    enum Direction { DataIn, DataOut };
    void ExecCommand(const BYTE* pCdb, int nCdbLength, Direction dir, void* pData, DWORD nLength);

    // The root ("R:\") of the drive in use, empty when none.
    const CString& GetDriveRoot() const { return m_strRoot; }
    const CUnbufferedFile& GetCommandChannel() const { return m_Command; }

    // How the drive's identification is read: the storage-property query,
    // unless replaced. Answers the previous reader.
    static PFN_READ_DRIVE_ID SetDriveIdReader(PFN_READ_DRIVE_ID pfn);
    // How long a command may wait for the device's status; applies to
    // channels opened afterwards and to the channels held now.
    void SetTimeout(DWORD dwMilliseconds);

private:
    void ReleaseDrive();
    BOOL SectorSizeOf(const char* pszRoot, DWORD* pnSectorSize);
    // One channel of the drive: its sector size, our time-out, the file opened.
    BOOL OpenChannel(CUnbufferedFile& channel, const char* pszRoot, const char* pszFile, DWORD* pnSectorSize);
    DWORD PollStatus();
    void FetchSenseAndThrow();

    BOOL m_bInSense = FALSE;

    BYTE* m_pSavedSector = nullptr;
    CUnbufferedFile m_Command;
    CUnbufferedFile m_Data;
    CCritSect m_Lock;
    CString m_strRoot;
    DWORD m_dwTimeout = CUnbufferedFile::DefaultTimeout;
};
