#pragma once
// The analog members of the scan-setting block as one record, so that a
// caller can take them before an adjustment and give them back after it.
#include "Setting.h"

#pragma pack(push, 1)
struct tagANALOGSET {
    tagLEDSET setLEDFront;
    tagLEDSET setLEDBack;
    tagAFESET setGain;
    tagAFESET setOffset;
};
#pragma pack(pop)
static_assert(sizeof(tagANALOGSET) == 46, "no gaps between the members");
