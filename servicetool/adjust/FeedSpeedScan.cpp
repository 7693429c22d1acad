/*
 * A duplex 8-bit full-page scan is set up and started, then each image block is read and freed at
 * once, with the callbacks after the start and at each page's end, until the device reports an
 * empty feeder.
 */
#include "FeedSpeedScan.h"

#include "ScanSetup.h"
#include "ScannerEngine.h"
#include "TestScan.h"

#include <memory>

bool IsFeederEmptyError(const CCmdError& error)
{
    return error.HasSense() && error.GetASC() == 0x3A && error.GetASCQ() == 0x00;
}

void RunFeedSpeedScan(CScannerEngine& scanner, const std::function<void()>& onStarted,
                      const std::function<void()>& onPageEnd)
{
    tagSETTING& s = scanner.m_Setting;
    s.nScanCode = 0;
    s.bDuplex = 1;
    s.wBitsPerSample = 8;
    SetFullPageWindow(scanner);
    s.bKarayomi = 1;
    try {
        SendScanSetup(scanner);
        scanner.StartScan();
        if (onStarted)
            onStarted();
        // Only a thrown error ends this loop; the empty-feeder one is the normal way out and is
        // swallowed below.
        for (;;) {
            std::unique_ptr<CMsgBuffer> block(scanner.ReadImageBlock());
            if (scanner.m_bEndOfData && onPageEnd)
                onPageEnd();
        }
    } catch (CCmdError* e) {
        CCmdErrorPtr error(e);
        if (!IsFeederEmptyError(*error))
            throw error.release();
    }
}
