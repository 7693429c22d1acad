/*
 * Looks for the configured ids in an upper-cased copy of the interface name.
 */
#include "ArrivalMatch.h"
#include "CString.h"

#include <cstdio>

namespace {

bool ContainsId(const CString& name, const char* pszPrefix, WORD wId)
{
    char id[16];
    // For example, "VID_" and 0x1A2B give "VID_1A2B": nine bytes with the zero, within the 16.
    snprintf(id, sizeof id, "%s%04X", pszPrefix, (unsigned)wId);
    return name.Find(id) >= 0;
}

} // namespace

ArrivalMatch MatchArrivalName(const char* pszInterfaceName, const std::vector<WORD>& vendorIds,
                              const std::vector<WORD>& productIds)
{
    CString name(pszInterfaceName ? pszInterfaceName : "");
    // Upper-casing lets "vid_1a2b" match the upper-case hex that "%04X" writes.
    name.MakeUpper();
    bool bVendor = false;
    for (WORD wVendor : vendorIds)
        bVendor = bVendor || ContainsId(name, "VID_", wVendor);
    // An empty vendor list or a null name also ends here.
    if (!bVendor)
        return ArrivalOtherVendor;
    // Product ids are searched only after a vendor matched, and may appear anywhere in the name.
    for (WORD wProduct : productIds) {
        if (ContainsId(name, "PID_", wProduct))
            return ArrivalKnownProduct;
    }
    return ArrivalUnknownProduct;
}
