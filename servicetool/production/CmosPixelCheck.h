#pragma once
// The image-sensor page's pixel count: a colour read of both sides holds six
// channels (front red, back red, front green, ...) of n positions each.
#include "SumBuf.h"

enum { CmosChannels = 6 };

// "Front Red", "Back Red", "Front Green", "Back Green", "Front Blue",
// "Back Blue" for channel side + 2 × colour.
const char* CmosChannelName(int nChannel);

// Positions of each channel whose mean lies outside [low, high] (unsigned);
// returns n, the positions per channel.
int CountOutOfWindow(const CSumBuf& sum, const UINT low[CmosChannels], const UINT high[CmosChannels],
                     UINT counts[CmosChannels]);

// More than nRate percent of n positions (integer division) out of window.
BOOL ExceedsNGRate(UINT nCount, UINT n, UINT nRate);
