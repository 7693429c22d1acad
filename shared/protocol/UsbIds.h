#pragma once
// USB vendor and product ids of the scanner models, as they appear in the
// device-interface name Windows announces on arrival
// ("\\?\USB#VID_1A2B&PID_3C4D#..."). The service tool matches arrivals
// against them; the emulated scanner announces itself with them.
#include <stdint.h>

namespace UsbIds {

// The maker's own id and the id of the distributor's branded units.
const uint16_t VendorTarvo = 0x1A2B;
const uint16_t VendorDistributor = 0x1A2C;
const uint16_t kVendorIds[2] = {VendorTarvo, VendorDistributor};

const uint16_t ProductTxK480 = 0x3C4A;
const uint16_t ProductK480 = 0x3C4B;
const uint16_t ProductTxK480II = 0x3C4D;
const uint16_t ProductK480II = 0x3C4E;

} // namespace UsbIds
