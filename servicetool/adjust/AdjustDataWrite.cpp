// The adjust data file into the scanner's flash, sector by sector with a
// read-back compare. The file's header vouches for the blocks after it: it
// goes in last, once every block is in the flash and compared, so that an
// interrupted write leaves an erased header (no table) and never one that
// vouches for blocks that are missing, half written or from an earlier run.
#include "AdjustSupport.h"
#include "HandleOwner.h"
#include "ScannerEngine.h"
#include "AddressData.h"
#include "DebugLog.h"
#include "FlashMap.h"
#include "LightGuideData.h"
#include "ScanSaving.h"

#include <string.h>
#include <vector>

namespace {

const DWORD AdjustDataAddress = 0x10080000;
const DWORD AdjustDataMax = 0x80000;
const BYTE ErasedByte = 0xFF;

// The file's bytes, at most AdjustDataMax of them.
std::vector<BYTE> ReadAdjustDataFile(const char* pszPath)
{
    CHandle h(CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                          nullptr));
    if (!h.IsValid())
        ThrowFileError(GetLastError());
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(h, &size))
        ThrowFileError(GetLastError());
    DebugLog("AdjDataFile read OK\r\n");
    // Only the part that fits the area is ever written: read no more.
    const DWORD length = size.QuadPart > (LONGLONG)AdjustDataMax ? AdjustDataMax : (DWORD)size.QuadPart;
    std::vector<BYTE> data(length);
    if (data.empty())
        throw new CCmdError("no memory");
    DebugLog("make AdjData OK\r\n");
    DWORD done = 0;
    const BOOL ok = ReadFile(h, data.data(), length, &done, nullptr);
    h.Close();
    if (!ok || done < length)
        throw new CCmdError("adjust data file is not be read");
    DebugLog("read AdjDataFile OK\r\n");
    return data;
}

} // namespace

void CScannerEngine::WriteAdjustDataToScanner(const char* pszPath)
{
    DebugLog("CScanner::WriteAdjustDataToScanner Start\r\n");
    // The file first: a missing or empty one must not leave the scanner in
    // its boot program with nothing to write.
    const std::vector<BYTE> bytes = ReadAdjustDataFile(pszPath ? pszPath : "");
    if (!m_bBootMode) {
        DebugLog("change boot mode\r\n");
        PostProgress("Change Boot Mode...");
        CmdChangeBootMode();
        Sleep(2000);
        DebugLog("change boot mode OK\r\n");
    }
    PostProgress("Touch Scanner...");
    TestUnitReadyQuiet();
    DebugLog("touch scanner OK\r\n");

    CFlashMap* map = GetFlashMap();
    if (!map)
        throw new CCmdError("no flash data");
    // The blocks first, the header's place left erased; the first sector's
    // erase takes the old header away before anything else changes.
    const size_t nHeader = bytes.size() < sizeof(DokotaiFileHeader) ? bytes.size() : sizeof(DokotaiFileHeader);
    std::vector<BYTE> body = bytes;
    memset(body.data(), ErasedByte, nHeader);
    const CAddressData data(AdjustDataAddress, body.data(), (INT_PTR)body.size());

    for (int i = 0; map->GetSectorSize(i) != 0; ++i) {
        const CAddressData sector(map->GetSectorAddress(i), nullptr, (INT_PTR)map->GetSectorSize(i));
        const INT_PTR n = OverlapLength(sector, data);
        if (n <= 0)
            continue;
        const DWORD start = sector.GetAddress() > data.GetAddress() ? sector.GetAddress() : data.GetAddress();
        const CAddressData chunk(start, data.GetData() + data.OffsetOf(start), n);
        PostProgress("Write Flash ...");
        EraseAndWriteFlash(chunk);
        DebugLog("write flash OK\r\n");
        ReadBackAndCompare(chunk);
    }
    // Programming the erased header's place needs no erase.
    const CAddressData header(AdjustDataAddress, bytes.data(), (INT_PTR)nHeader);
    PostProgress("Write Flash ...");
    WriteFlash(header);
    DebugLog("write flash header OK\r\n");
    ReadBackAndCompare(header);
    DebugLog("CScanner::WriteAdjustDataToScanner End\r\n");
}

void CScannerEngine::ReadBackAndCompare(const CAddressData& written)
{
    PostProgress("Read Flash ...");
    CAddressData readBack(written.GetAddress(), nullptr, written.GetLength());
    Sleep(500);
    ReadFlash(readBack);
    DebugLog("read flash OK\r\n");
    PostProgress("Compare data...");
    if (!readBack.IsEqual(written))
        throw new CCmdError("adjust data file doesn't correspond with read data");
}
