/*
 * Packs one SenseData into the fixed-format sense bytes a REQUEST SENSE returns; every byte not
 * set stays zero.
 */
#include "ScsiTypes.h"

namespace txemu {

std::vector<uint8_t> BuildFixedSense(const SenseData& s)
{
    std::vector<uint8_t> b(FixedSenseLength, 0);
    b[0] = 0xF0;  // current error, information field valid
    // With no ILI and a zero info field the valid bit is cleared, so 0xF0 becomes 0x70.
    if (!s.ili && s.info == 0)
        b[0] = 0x70;
    b[2] = (uint8_t)((s.key & 0x0F) | (s.ili ? 0x20 : 0));
    b[3] = (uint8_t)(s.info >> 24);
    b[4] = (uint8_t)(s.info >> 16);
    b[5] = (uint8_t)(s.info >> 8);
    b[6] = (uint8_t)s.info;
    b[7] = (uint8_t)(FixedSenseLength - 8);  // additional sense length
    b[12] = s.asc;
    b[13] = s.ascq;
    return b;
}

}  // namespace txemu
