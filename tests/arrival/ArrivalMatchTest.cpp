// Arrival names against the configured USB ids.
#include "ArrivalMatch.h"
#include "UsbIds.h"
#include "UserRole.h"
#include <gtest/gtest.h>

namespace {

// A MatchCase pairs an arrival name with the expected classification.
struct MatchCase {
    const char* name;
    ArrivalMatch expected;
};

} // namespace

TEST(ArrivalMatch, VendorFirstThenProductInAnyCase)
{
    const std::vector<WORD> vendors = {0x1A2B, 0x00FE};
    const std::vector<WORD> products = {0x3C4A, 0x0B0C};
    // Ids match in either case, and the vendor is checked first. A listed vendor with an unlisted
    // product gives ArrivalUnknownProduct. An unlisted vendor gives ArrivalOtherVendor even when
    // the product is listed.
    const MatchCase cases[] = {
        {"\\\\?\\USB#VID_1A2B&PID_3C4A#0000#{6bdd1fc6-810f-11d0-bec7-08002be2092f}", ArrivalKnownProduct},
        {"\\\\?\\usb#vid_1a2b&pid_3c4a#0000#{6bdd1fc6-810f-11d0-bec7-08002be2092f}", ArrivalKnownProduct},
        {"\\\\?\\usb#vid_00fe&pid_0b0c#5&1", ArrivalKnownProduct},   // second vendor, second product
        {"\\\\?\\usb#vid_1a2b&pid_3c4d#0000", ArrivalUnknownProduct},
        {"\\\\?\\usb#vid_1a2c&pid_3c4a#0000", ArrivalOtherVendor},
        {"\\\\?\\usb#vid_01a2b&pid_3c4a", ArrivalOtherVendor},       // "VID_" must lead the digits
        {"", ArrivalOtherVendor},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(c.expected, MatchArrivalName(c.name, vendors, products)) << c.name;
    // A null name counts as another vendor. With an empty product list, a listed vendor can only
    // give ArrivalUnknownProduct.
    EXPECT_EQ(ArrivalOtherVendor, MatchArrivalName(nullptr, vendors, products));
    EXPECT_EQ(ArrivalUnknownProduct, MatchArrivalName("USB#VID_1A2B&PID_3C4A", vendors, {}));
}

TEST(ArrivalMatch, SupplierWaitsForTheOlderModelsOnly)
{
    const std::vector<CString> names = GetReconnectDeviceNames();
    // The four accepted names and the two product ids are checked in their order.
    ASSERT_EQ(4u, names.size());
    EXPECT_STREQ("STI\\TARVO TX-K480 USB", names[0]);
    EXPECT_STREQ("STI\\TARVO K-480 USB", names[1]);
    EXPECT_STREQ("FIO\\TARVO TX-K480 USB", names[2]);
    EXPECT_STREQ("FIO\\TARVO K-480 USB", names[3]);
    const std::vector<WORD> ids = GetReconnectProductIds();
    ASSERT_EQ(2u, ids.size());
    EXPECT_EQ(UsbIds::ProductTxK480, ids[0]);
    EXPECT_EQ(UsbIds::ProductK480, ids[1]);
    // The current model's own id is no reconnection target.
    char name[64];
    // The current model's product id is built into an arrival name with the vendor's id.
    snprintf(name, sizeof name, "USB#VID_%04X&PID_%04X", UsbIds::VendorTarvo, UsbIds::ProductTxK480II);
    EXPECT_EQ(ArrivalUnknownProduct, MatchArrivalName(name, GetArrivalVendorIds(), ids));
}
