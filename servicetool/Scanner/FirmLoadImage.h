#pragma once
// The firmware image cut along the flash maps, and the texts of the
// firmware-load progress. Plain functions: the load dialog's producer
// thread runs them, and nothing here touches the device.
#include "AddressDataList.h"
#include "CString.h"

#include <functional>

class CFlashMap;

// Range of the progress bars while the file is read: the data bytes that
// the records declare, rounded up to whole 8 KiB.
DWORD RoundUpFirmwareRange(DWORD dwTotal);

// Lays every record of the list into the block at its addresses, from the
// list's head, decoding each: a byte that two records cover takes the later
// one's value, a byte that none covers keeps its value. A record that lay
// wholly inside the block is removed from the list and deleted. Answers the
// bytes copied, a byte covered twice counting twice (0: no record touches
// the block). Throws a CRecordDecodeError for a record that does not decode.
INT_PTR FillFirmwareBlock(CAddressDataList& records, CAddressData& block);

// Area of the sub flash that takes the image: 1 when the device version was
// read and its text is not less than "100" (byte-wise), else 0.
int SelectSubFlashArea(int nVersionRead, const char* pszVersion);

// What the cutting hands out, in region order.
struct FirmwareCutEvents {
    // Before a main-map region is filled (the status "... at %08x").
    std::function<void(DWORD dwAddress)> onRegion;
    // A region block that received record bytes; the callee owns it.
    std::function<void(CAddressData* pBlock)> onBlock;
};

// Cuts the records into one block per region that holds record bytes:
// every region of the main map (walked from region 0 to the first of size
// 0), then area nSubArea of the sub map. Bytes of a region that no record
// covers stay 0xFF (erased flash); records outside every region are
// ignored. Answers the sum of the lengths of the blocks handed out. Throws
// a CRecordDecodeError for a record that does not decode.
DWORD CutFirmwareImage(CAddressDataList& records, CFlashMap& mainMap, CFlashMap& subMap, int nSubArea,
                       const FirmwareCutEvents& events);

// "%d / %d": bytes done of the range.
CString FormatFirmLoadCount(INT_PTR nDone, INT_PTR nRange);
// "%s at %08x": the (translated) "Creating data..." and a region address.
CString FormatCreatingDataStatus(const char* pszCreating, DWORD dwAddress);
// What a load that stopped once it had begun to change the flash tells the
// person: the (translated) note that the firmware is incomplete and what to
// do, then the error that stopped it, when that has a text.
CString FormatUnfinishedLoadMessage(const char* pszNote, const char* pszError);
