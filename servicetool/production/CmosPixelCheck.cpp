/*
 * Names the six colour channels. It also counts, per channel, the positions whose value lies
 * outside that channel's window.
 */
#include "CmosPixelCheck.h"

const char* CmosChannelName(int nChannel)
{
    static const char* const names[CmosChannels] = {"Front Red",  "Back Red",  "Front Green",
                                                    "Back Green", "Front Blue", "Back Blue"};
    return nChannel >= 0 && nChannel < CmosChannels ? names[nChannel] : "";
}

int CountOutOfWindow(const CSumBuf& sum, const UINT low[CmosChannels], const UINT high[CmosChannels],
                     UINT counts[CmosChannels])
{
    // Integer division, so a remainder of fewer than six values is ignored.
    const int n = sum.GetSize() / CmosChannels;
    for (int k = 0; k < CmosChannels; ++k) {
        counts[k] = 0;
        for (int p = 0; p < n; ++p) {
            // Channel k holds the n values from k * n up to k * n + n - 1.
            const UINT v = sum[k * n + p];
            if (v < low[k] || v > high[k])
                ++counts[k];
        }
    }
    return n;
}

BOOL ExceedsNGRate(UINT nCount, UINT n, UINT nRate)
{
    // With n = 1000 and a rate of 5 the limit is 50, so 50 passes and 51 fails.
    return nCount > n * nRate / 100;
}
