#include "FirmLoadImage.h"

#include "FlashMap.h"

#include <cstring>

DWORD RoundUpFirmwareRange(DWORD dwTotal)
{
    const DWORD Page = 8192;
    return (DWORD)(((unsigned long long)dwTotal + Page - 1) / Page * Page);
}

INT_PTR FillFirmwareBlock(CAddressDataList& records, CAddressData& block)
{
    // Every record is laid in, in file order: a later record overwrites an
    // earlier one's bytes, so a count of bytes copied cannot tell when the
    // block is complete.
    INT_PTR nCopied = 0;
    for (POSITION pos = records.GetHeadPosition(); pos;) {
        POSITION current = pos;
        CAddressDataEx* pRecord = records.GetNextBlock(pos);
        pRecord->Decode();
        const INT_PTR nOverlap = OverlapLength(block, *pRecord);
        nCopied += nOverlap;
        CopyOverlap(block, *pRecord);
        // A record that straddles two regions stays for the next one.
        if (nOverlap == pRecord->GetLength())
            records.DeleteAt(current);
    }
    return nCopied;
}

int SelectSubFlashArea(int nVersionRead, const char* pszVersion)
{
    return nVersionRead && pszVersion && strcmp(pszVersion, "100") >= 0 ? 1 : 0;
}

namespace {

// The block of one region, handed out when records fell into it.
DWORD CutRegion(CAddressDataList& records, DWORD dwAddress, DWORD dwSize, const FirmwareCutEvents& events)
{
    CAddressData* pBlock = new CAddressData(dwAddress, nullptr, (INT_PTR)dwSize);
    INT_PTR nCopied;
    try {
        nCopied = FillFirmwareBlock(records, *pBlock);
    } catch (...) {
        delete pBlock;
        throw;
    }
    if (nCopied == 0) {
        delete pBlock;
        return 0;
    }
    events.onBlock(pBlock);
    return dwSize;
}

} // namespace

DWORD CutFirmwareImage(CAddressDataList& records, CFlashMap& mainMap, CFlashMap& subMap, int nSubArea,
                       const FirmwareCutEvents& events)
{
    DWORD dwTotal = 0;
    for (int n = 0;; ++n) {
        const DWORD dwSize = mainMap.GetSectorSize(n);
        if (dwSize == 0)
            break;
        const DWORD dwAddress = mainMap.GetSectorAddress(n);
        if (events.onRegion)
            events.onRegion(dwAddress);
        dwTotal += CutRegion(records, dwAddress, dwSize, events);
    }
    const DWORD dwSubSize = subMap.GetSectorSize(nSubArea);
    const DWORD dwSubAddress = subMap.GetSectorAddress(nSubArea);
    dwTotal += CutRegion(records, dwSubAddress, dwSubSize, events);
    return dwTotal;
}

CString FormatFirmLoadCount(INT_PTR nDone, INT_PTR nRange)
{
    CString text;
    text.Format("%d / %d", (int)nDone, (int)nRange);
    return text;
}

CString FormatCreatingDataStatus(const char* pszCreating, DWORD dwAddress)
{
    CString text;
    text.Format("%s at %08x", pszCreating ? pszCreating : "", (unsigned)dwAddress);
    return text;
}

CString FormatUnfinishedLoadMessage(const char* pszNote, const char* pszError)
{
    CString text = pszNote;
    if (pszError && *pszError) {
        text += "\n";
        text += pszError;
    }
    return text;
}
