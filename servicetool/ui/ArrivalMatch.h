#pragma once
// Which scanner an arriving device interface is, told from the USB ids in
// its name ("\\?\usb#vid_1a2b&pid_3c4a#..."; Windows gives the hex digits
// in either case).
#include <windows.h>
#include <vector>

enum ArrivalMatch {
    ArrivalOtherVendor = 0,     // no configured vendor id in the name
    ArrivalUnknownProduct = 1,  // a configured vendor, none of the product ids
    ArrivalKnownProduct = 2,    // a configured vendor and one of the product ids
};

// The name is compared upper-cased with "VID_%04X" of each vendor id, then
// "PID_%04X" of each product id, in list order.
ArrivalMatch MatchArrivalName(const char* pszInterfaceName, const std::vector<WORD>& vendorIds,
                              const std::vector<WORD>& productIds);
