/*
 * Drains the work queue on the caller's thread: each address block is erased and then written in
 * chunks until the first page end, and each block after it is read back and compared chunk by
 * chunk. Status texts pass on to the display queue, start and page-start records are dropped, and
 * the end record is handed back to the caller. On main firmware, the region of the first queued
 * block that lies in the adjust area is erased once before any record is taken.
 */
#include "FirmwareWriter.h"

#include "AddressData.h"
#include "DebugLog.h"
#include "FirmLoadDialog.h"
#include "FlashMap.h"
#include "Localization.h"
#include "MessageQueue.h"
#include "ScannerParvane.h"

#include <cstring>
#include <memory>

namespace {

// Largest transfer per flash write or read. A 2500-byte block goes out as 1024, 1024 and 452
// bytes, with one progress message for each.
const INT_PTR FlashChunk = 1024;

// The main firmware keeps its adjustment data: the adjust area's region is
// erased before anything else is written.
void EraseAdjustAreaFirst(CScannerParvane& scanner, CMessageQueue& work)
{
    CFlashMap* pMap = scanner.GetFlashMap();
    if (!pMap)
        return;
    // Scans the queue without removing anything; a null from GetAt ends the scan. Only the first
    // address block in the adjust area is erased, and a queue holding none erases nothing here.
    for (INT_PTR i = 0;; ++i) {
        CMessage* pMsg = work.GetAt(i);
        if (!pMsg)
            return;
        if (pMsg->GetType() != MSGTYPE_ADDRESS)
            continue;
        const DWORD dwAddress = static_cast<CAddressData*>(pMsg)->GetAddress();
        if (pMap->IsInAdjustArea(dwAddress)) {
            scanner.CmdEraseFlash(dwAddress);
            return;
        }
    }
}

void WriteBlock(CScannerParvane& scanner, CMessageQueue& display, const CAddressData& block)
{
    // One erase at the block's start address comes before all of its chunks.
    scanner.CmdEraseFlash(block.GetAddress());
    for (INT_PTR nDone = 0; nDone < block.GetLength();) {
        const INT_PTR nChunk = block.GetLength() - nDone < FlashChunk ? block.GetLength() - nDone : FlashChunk;
        const DWORD dwAddress = block.GetAddress() + (DWORD)nDone;
        DebugLog("Address : %Xh\n", (unsigned)dwAddress);
        scanner.CmdWriteFlash(dwAddress, block.GetData() + nDone, (DWORD)nChunk);
        display.Post(new CMessageLong(CFirmLoadDialog::CodeWritten, (int)nChunk));
        nDone += nChunk;
    }
}

void CompareBlock(CScannerParvane& scanner, CMessageQueue& display, const CAddressData& block)
{
    for (INT_PTR nDone = 0; nDone < block.GetLength();) {
        const INT_PTR nChunk = block.GetLength() - nDone < FlashChunk ? block.GetLength() - nDone : FlashChunk;
        // A scratch block with the chunk's address and length is filled by ReadFlash. The first
        // chunk that differs throws, so the blocks after it are never compared.
        CAddressData scratch(block.GetAddress() + (DWORD)nDone, nullptr, nChunk);
        scanner.ReadFlash(scratch);
        if (memcmp(scratch.GetData(), block.GetData() + nDone, (size_t)nChunk) != 0)
            throw new CCmdError(TranslateString("Data Compare Error"));
        display.Post(new CMessageLong(CFirmLoadDialog::CodeCompared, (int)nChunk));
        nDone += nChunk;
    }
}

} // namespace

CMessage* WriteAndCompareFirmware(CScannerParvane& scanner, CMessageQueue& work, CMessageQueue& display,
                                  bool* pbFlashChanged)
{
    // A log line per written chunk: the log file stays open until the
    // writer returns or throws.
    CDebugLogHold holdLog;
    if (scanner.m_bMainFirmware)
        EraseAdjustAreaFirst(scanner, work);
    bool bCompare = false;
    for (;;) {
        // The record is deleted after it is handled, and also when a write or a compare throws,
        // unless it is released to the caller or to the display queue.
        std::unique_ptr<CMessage> inHand(work.RemoveHead(TRUE));
        const int nType = inHand->GetType();
        if (nType == MSGTYPE_END)
            return inHand.release();
        if (nType == MSGTYPE_ADDRESS) {
            const CAddressData& block = *static_cast<CAddressData*>(inHand.get());
            if (bCompare) {
                CompareBlock(scanner, display, block);
            } else {
                // An erase whose answer is lost may still have run.
                if (pbFlashChanged)
                    *pbFlashChanged = true;
                WriteBlock(scanner, display, block);
            }
        } else if (nType == MSGTYPE_PAGEEND) {
            // Every address block after the first page end is compared instead of written; later
            // page ends change nothing.
            bCompare = true;
        } else if (nType != MSGTYPE_START && nType != MSGTYPE_PAGESTART) {
            display.Post(inHand.release()); // status texts
        }
    }
}
