#pragma once
// The feed-speed scans of the engineering bench: sheets fed through at a
// resolution and image type the caller has set, every block read and
// dropped, until the feeder is empty.
#include <functional>

class CScannerEngine;
class CCmdError;

// The device found no sheet to feed (ASC 3A, ASCQ 00), whatever the sense
// key: SCAN refuses an empty feeder with one key and the page READ with
// another.
bool IsFeederEmptyError(const CCmdError& error);

// Full width and length at the setting's resolution, 8-bit duplex, filter 3,
// started by its caller and marked as a speed measurement; the scan-mode
// pages and both windows, then SCAN. onStarted runs right after SCAN and
// onPageEnd after each page's last block. Returns once the feeder is empty
// (at SCAN or at a page's first READ); any other device error is thrown.
void RunFeedSpeedScan(CScannerEngine& scanner, const std::function<void()>& onStarted,
                      const std::function<void()>& onPageEnd);
