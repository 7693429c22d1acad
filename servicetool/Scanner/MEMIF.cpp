/*
 * Drives the scanner as a removable drive: FindDrive picks the drive whose storage vendor and
 * product match an accepted name, then opens two sector-aligned files on it, transfer.dat for
 * command records and status, Indata.dat for returned data. ExecCommand writes a record of fixed
 * header, CDB and any outgoing data, then writes the whole sector again with the status word set
 * to all ones, and PollStatus rereads that sector until good or check condition appears. Check
 * condition leads to a REQUEST SENSE whose bytes are thrown in a CCmdError. The first sector of
 * transfer.dat is saved when that file is first opened and written back by CloseDevice. One lock
 * guards the channels, the saved sector and the timeout.
 */
#include "MEMIF.h"
#include "CmdError.h"
#include "HandleOwner.h"
#include "DevicePages.h"
#include <cstring>
#include <vector>
#include <winioctl.h>

namespace {

// Copied unchanged to the start of every command record; the CDB follows it at CdbOffset.
const BYTE kRecordHeader[CMEMIF::CdbOffset] = {0x00, 0x00, 0x00, 0x14, 0x00, 0x01, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00};
// Only an accepted name with this prefix can match a drive; the text after it is compared with the
// drive's identity.
const char kAcceptedPrefix[] = "FIO\\";
const char kUnknownError[] = "Unknown error.";

// The identity reader CheckDrive calls; SetDriveIdReader swaps it, and a null brings back
// ReadStorageDriveId.
PFN_READ_DRIVE_ID g_pfnReadDriveId = ReadStorageDriveId;

// One storage property into a buffer of the size the driver asks for. The
// errors a driver gives for a property it does not keep leave the buffer
// zeroed; any other error fails.
BOOL QueryStorageProperty(HANDLE hVolume, STORAGE_PROPERTY_ID id, std::vector<BYTE>& out)
{
    STORAGE_PROPERTY_QUERY query;
    memset(&query, 0, sizeof(query));
    query.PropertyId = id;
    query.QueryType = PropertyStandardQuery;
    STORAGE_DESCRIPTOR_HEADER header;
    memset(&header, 0, sizeof(header));
    DWORD got = 0;
    // The buffer starts as a zeroed header, which is what a caller gets when the driver does not
    // keep the property.
    out.assign(sizeof(header), 0);
    // The first query fetches only the header, to learn the descriptor's full size.
    if (!DeviceIoControl(hVolume, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), &header, sizeof(header),
                         &got, nullptr)) {
        DWORD err = GetLastError();
        if (err != ERROR_MORE_DATA && err != ERROR_INVALID_FUNCTION && err != ERROR_NOT_SUPPORTED)
            return FALSE;
        return TRUE;
    }
    // A size below the header or above 64 KiB is not asked for; the zeroed header is answered.
    if (header.Size < sizeof(header) || header.Size > 0x10000)
        return TRUE;
    out.assign(header.Size, 0);
    if (!DeviceIoControl(hVolume, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), out.data(),
                         (DWORD)out.size(), &got, nullptr)) {
        DWORD err = GetLastError();
        // A failed second query leaves zeros, so no partly filled descriptor is read.
        out.assign(out.size(), 0);
        if (err != ERROR_MORE_DATA && err != ERROR_INVALID_FUNCTION && err != ERROR_NOT_SUPPORTED)
            return FALSE;
    }
    return TRUE;
}

// A zero-terminated text at an offset of the descriptor, or empty.
CString TextAt(const std::vector<BYTE>& d, DWORD offset)
{
    // Offset 0 is how the descriptor says it has no such text.
    if (offset == 0 || offset >= d.size())
        return CString();
    const char* p = (const char*)d.data() + offset;
    size_t n = 0;
    // Counting stops at the buffer's end, so a text without a terminator is cut there.
    while (offset + n < d.size() && p[n])
        ++n;
    return CString(p).Left((int)n);
}

} // namespace

BOOL ReadStorageDriveId(const char* pszRoot, CString& rVendor, CString& rProduct)
{
    // Only a root that starts with a drive letter and a colon, such as "E:\", is taken.
    if (!pszRoot || !pszRoot[0] || pszRoot[1] != ':')
        return FALSE;
    char volume[] = "\\\\.\\X:";
    // The letter replaces the X, giving the volume path of that drive, such as "\\.\E:".
    volume[4] = pszRoot[0];
    CHandle h(CreateFileA(volume, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                          nullptr));
    if (!h.IsValid())
        return FALSE;
    std::vector<BYTE> adapter, device;
    BOOL ok = QueryStorageProperty(h, StorageAdapterProperty, adapter) &&
              QueryStorageProperty(h, StorageDeviceProperty, device);
    // Both descriptors are already copied into the vectors, so the volume is not needed for
    // parsing.
    h.Close();
    // The adapter query only has to succeed; its bytes are not used. A device buffer that stayed a
    // bare header is too short and fails.
    if (!ok || device.size() < sizeof(STORAGE_DEVICE_DESCRIPTOR))
        return FALSE;
    const STORAGE_DEVICE_DESCRIPTOR* desc = (const STORAGE_DEVICE_DESCRIPTOR*)device.data();
    rVendor = TextAt(device, desc->VendorIdOffset);
    rProduct = TextAt(device, desc->ProductIdOffset);
    return TRUE;
}

BOOL MatchRemovableDriveName(const char* pszAccepted, const char* pszVendor, const char* pszProduct)
{
    // Prefix check before the comparison.
    if (!pszAccepted || strncmp(pszAccepted, kAcceptedPrefix, sizeof(kAcceptedPrefix) - 1) != 0)
        return FALSE;
    CString vendor(pszVendor ? pszVendor : ""), product(pszProduct ? pszProduct : "");
    vendor.TrimRight(' ');
    product.TrimRight(' ');
    // A drive that reports two blank fields matches no name.
    if (vendor.IsEmpty() && product.IsEmpty())
        return FALSE;
    // Vendor "VEND   " and product "PROD" give "VEND PROD USB", which matches the accepted
    // "FIO\Vend Prod usb" because trailing spaces are trimmed and case is ignored.
    CString id = vendor + " " + product + " USB";
    return id.CompareNoCase(pszAccepted + sizeof(kAcceptedPrefix) - 1) == 0;
}

PFN_READ_DRIVE_ID CMEMIF::SetDriveIdReader(PFN_READ_DRIVE_ID pfn)
{
    // The old reader is returned so the caller can put it back.
    PFN_READ_DRIVE_ID old = g_pfnReadDriveId;
    g_pfnReadDriveId = pfn ? pfn : ReadStorageDriveId;
    return old;
}

CMEMIF::~CMEMIF()
{
    // Destruction drops the saved sector unwritten: only an unload restores.
    delete[] m_pSavedSector;
}

void CMEMIF::SetTimeout(DWORD dwMilliseconds)
{
    CCritSectLock lock(m_Lock);
    // Kept for channels opened later, and passed to the two channels already held.
    m_dwTimeout = dwMilliseconds;
    m_Command.SetTimeout(dwMilliseconds);
    m_Data.SetTimeout(dwMilliseconds);
}

int CMEMIF::LoadDevice()
{
    return FindDrive() ? 1 : 0;
}

int CMEMIF::IsDevicePresent()
{
    return FindDrive() ? 1 : 0;
}

void CMEMIF::ResetDevice()
{
    // The saved sector is written back first; the reload then finds none saved and saves the
    // drive's first sector afresh.
    CloseDevice();
    LoadDevice();
}

void CMEMIF::CloseDevice()
{
    CCritSectLock lock(m_Lock);
    if (!m_pSavedSector)
        return;
    DWORD sector = m_Command.GetSectorSize();
    // Writes back only through an open channel whose buffer holds a whole sector.
    if (m_Command.IsOpen() && m_Command.GetCapacity() >= sector) {
        memcpy(m_Command.GetSectorBuffer(), m_pSavedSector, sector);
        m_Command.Write(m_Command.GetSectorBuffer(), sector);
    }
    // The saved copy is dropped even when it could not be written back.
    delete[] m_pSavedSector;
    m_pSavedSector = nullptr;
}

void CMEMIF::ReleaseDrive()
{
    // Drops the saved sector without writing it and forgets the drive, for a drive whose channels
    // would not open.
    delete[] m_pSavedSector;
    m_pSavedSector = nullptr;
    m_Command.Close();
    m_Data.Close();
    m_strRoot.Empty();
}

BOOL CMEMIF::FindDrive()
{
    CCritSectLock lock(m_Lock);
    char drives[1024 + 2];
    memset(drives, 0, sizeof(drives));
    // The call answers the size it needs when 1024 is too small; that case is treated as no drive.
    // The two extra zero bytes end the list.
    DWORD n = GetLogicalDriveStringsA(1024, drives);
    if (n == 0 || n > 1024)
        return FALSE;
    // The roots are zero-terminated texts one after another, ended by an empty one.
    for (const char* root = drives; *root; root += strlen(root) + 1) {
        if (GetDriveTypeA(root) != DRIVE_REMOVABLE)
            continue;
        CString name;
        if (!CheckDrive(root, &name))
            continue;
        // The saved sector belongs to the drive it came from: give it back
        // there before another drive's channels replace those it lives in.
        if (m_pSavedSector && m_strRoot.CompareNoCase(root) != 0)
            CloseDevice();
        // A drive whose files do not open is released and the search goes on with the next root.
        if (!OpenCommandFile(root) || !OpenDataFile(root)) {
            ReleaseDrive();
            continue;
        }
        m_strRoot = root;
        SetDeviceName(name);
        return TRUE;
    }
    return FALSE;
}

BOOL CMEMIF::CheckDrive(const char* pszRoot, CString* pstrName)
{
    CString vendor, product;
    if (!g_pfnReadDriveId(pszRoot, vendor, product))
        return FALSE;
    // Accepted names are walked from index 0 until the transport answers an empty one.
    for (int i = 0;; ++i) {
        CString accepted = GetAcceptedName(i);
        if (accepted.IsEmpty())
            return FALSE;
        if (MatchRemovableDriveName(accepted, vendor, product)) {
            if (pstrName)
                *pstrName = accepted;
            return TRUE;
        }
    }
}

BOOL CMEMIF::SectorSizeOf(const char* pszRoot, DWORD* pnSectorSize)
{
    DWORD spc = 0, bps = 0, freeClusters = 0, clusters = 0;
    // A zero sector size would make no channel usable, so it fails like the call.
    if (!GetDiskFreeSpaceA(pszRoot, &spc, &bps, &freeClusters, &clusters) || bps == 0)
        return FALSE;
    *pnSectorSize = bps;
    return TRUE;
}

BOOL CMEMIF::OpenChannel(CUnbufferedFile& channel, const char* pszRoot, const char* pszFile, DWORD* pnSectorSize)
{
    if (!SectorSizeOf(pszRoot, pnSectorSize))
        return FALSE;
    // Sector size and timeout must be set before Open.
    channel.SetSectorSize(*pnSectorSize);
    channel.SetTimeout(m_dwTimeout);
    return channel.Open(CString(pszRoot) + pszFile);
}

BOOL CMEMIF::OpenCommandFile(const char* pszRoot)
{
    DWORD sector = 0;
    if (!OpenChannel(m_Command, pszRoot, "transfer.dat", &sector))
        return FALSE;
    // Only the first opening saves the sector; a reopening keeps the copy saved before any command
    // changed it.
    if (!m_pSavedSector) {
        // A null buffer reads into the channel's own sector buffer, from which the copy is taken.
        if (!m_Command.Read(nullptr, sector))
            return FALSE;
        m_pSavedSector = new BYTE[sector];
        memcpy(m_pSavedSector, m_Command.GetSectorBuffer(), sector);
    }
    return TRUE;
}

BOOL CMEMIF::OpenDataFile(const char* pszRoot)
{
    DWORD sector = 0;
    return OpenChannel(m_Data, pszRoot, "Indata.dat", &sector);
}

void CMEMIF::ReadRaw(const CMsgBuffer& block, void* pBuffer, DWORD nLength)
{
    ExecCommand(block.GetData(), (int)block.GetSize(), DataIn, pBuffer, nLength);
}

void CMEMIF::WriteRaw(const CMsgBuffer& block, const void* pBuffer, DWORD nLength)
{
    ExecCommand(block.GetData(), (int)block.GetSize(), DataOut, const_cast<void*>(pBuffer), nLength);
}

void CMEMIF::ExecNoData(const CMsgBuffer& block)
{
    // With no data, the record is just the header and the CDB.
    ExecCommand(block.GetData(), (int)block.GetSize(), DataOut, nullptr, 0);
}

DWORD CMEMIF::PollStatus()
{
    DWORD sector = m_Command.GetSectorSize();
    ULONGLONG start = GetTickCount64();
    // The drive tells nothing but through the file: look again soon after
    // the command, then less often while the device works on it.
    DWORD dwPause = 0;
    for (;;) {
        // A failed read is not fatal; it is tried again until the timeout.
        if (m_Command.Read(nullptr, sector)) {
            DWORD status = DevicePage::GetDword(m_Command.GetSectorBuffer(), StatusOffset);
            // Any other value keeps the loop waiting.
            if (status == StatusGood || status == StatusCheckCondition)
                return status;
        }
        // The timeout counts from the first poll and is the command channel's timeout.
        if (GetTickCount64() - start >= m_Command.GetTimeout())
            throw new CCmdError(kUnknownError);
        Sleep(dwPause);
        dwPause = dwPause == 0 ? 1 : (dwPause * 2 < MaxPollPauseMs ? dwPause * 2 : (DWORD)MaxPollPauseMs);
    }
}

void CMEMIF::FetchSenseAndThrow()
{
    // A REQUEST SENSE that itself ends in check condition has nothing to
    // tell: stop there instead of asking again.
    if (m_bInSense)
        throw new CCmdError(kUnknownError);
    BYTE sense[TxCdb::RequestSenseLength];
    memset(sense, 0, sizeof(sense));
    // Set before the sense command so that a check condition inside it reaches the guard above.
    m_bInSense = TRUE;
    try {
        ExecCommand(TxCdb::RequestSense, sizeof(TxCdb::RequestSense), DataIn, sense, (DWORD)sizeof(sense));
    } catch (...) {
        m_bInSense = FALSE;
        throw;
    }
    m_bInSense = FALSE;
    // The error holds request status 4 and the sense bytes at offset 64, as the two-argument
    // CCmdError constructor lays them out.
    throw new CCmdError(sense, (int)sizeof(sense));
}

void CMEMIF::ExecCommand(const BYTE* pCdb, int nCdbLength, Direction dir, void* pData, DWORD nLength)
{
    // The lock is held across the write, the polling and the data read, so one command finishes
    // before the next starts.
    CCritSectLock lock(m_Lock);
    DWORD sector = m_Command.GetSectorSize();
    // A longer block would overrun the status word.
    if (!m_Command.IsOpen() || !m_Data.IsOpen() || !pCdb || nCdbLength <= 0 || nCdbLength > MaxCdbLength ||
        m_Command.GetCapacity() < (size_t)DataOffset || (nLength > 0 && !pData))
        throw new CCmdError(kUnknownError);
    BYTE* record = m_Command.GetSectorBuffer();
    memcpy(record, kRecordHeader, sizeof(kRecordHeader));
    memcpy(record + CdbOffset, pCdb, (size_t)nCdbLength);
    size_t recordLength = (size_t)DataOffset;
    // Only outgoing data goes into the record; incoming data arrives through Indata.dat after the
    // status.
    if (dir == DataOut && nLength > 0) {
        // Record header, CDB and data must fit in the channel buffer.
        if ((size_t)nLength + DataOffset > m_Command.GetCapacity())
            throw new CCmdError("Paramater list length error.");
        memcpy(record + DataOffset, pData, nLength);
        recordLength += nLength;
    }
    // The device must never find a pending mark on a record that is only
    // partly written.
    if (!m_Command.Write(record, recordLength))
        throw new CCmdError(kUnknownError);
    // The all-ones status word marks the record as pending; PollStatus waits until the device
    // replaces it.
    record[StatusOffset] = record[StatusOffset + 1] = record[StatusOffset + 2] = record[StatusOffset + 3] = 0xFF;
    if (!m_Command.Write(record, sector))
        throw new CCmdError(kUnknownError);
    DWORD status = PollStatus();
    // Does not return; it throws either the sense error or the error of the sense command.
    if (status == StatusCheckCondition)
        FetchSenseAndThrow();
    // Data is read only after a good status and only for commands that expect it.
    if (dir == DataIn && nLength > 0 && !m_Data.Read(pData, nLength))
        throw new CCmdError(kUnknownError);
}
