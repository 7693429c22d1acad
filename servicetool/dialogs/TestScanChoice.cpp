/*
 * Turns the test-scan dialog's controls into scan settings. The resolution table maps list entries
 * to dpi both ways, ApplyTestScanChoice writes colour, resolution and duplex into a setting block,
 * and TestScanShadingOption maps the checked button to a shading code.
 */
#include "TestScanChoice.h"

const int kTestScanResolutions[TestScanResolutionCount] = {100, 200, 300, 600};

int TestScanResolution(int nEntry)
{
    if (nEntry < 0 || nEntry >= TestScanResolutionCount)
        return 0;
    return kTestScanResolutions[nEntry];
}

int TestScanResolutionEntry(int nXResolution)
{
    // The loop starts at 1, so 100 and any unlisted value fall to entry 0: 300 gives 2, and 150
    // gives 0.
    for (int i = 1; i < TestScanResolutionCount; ++i)
        if (kTestScanResolutions[i] == nXResolution)
            return i;
    return 0;
}

void ApplyTestScanChoice(tagSETTING& s, BOOL bColor, int nResolutionEntry, BOOL bDuplex)
{
    s.bySensorMode = 16;
    s.byColorOption[COLOROPT_DROPFRONT] = 0;
    s.byColorOption[COLOROPT_EMPHFRONT] = 0;
    s.byColorOption[COLOROPT_EMBOSSFRONT] = 0;
    if (bColor) {
        s.nComposition = 5;
        s.wImageType = 3;
    } else {
        s.nComposition = 2;
        s.wImageType = 1;
    }
    const int nResolution = TestScanResolution(nResolutionEntry);
    // An entry out of range makes TestScanResolution return 0, and then 600 is used.
    s.wXResolution = (WORD)(nResolution ? nResolution : 600);
    s.bDuplex = bDuplex ? 1 : 0;
}

int TestScanShadingOption(BOOL bWithShading, BOOL bDataOnly, BOOL bNone, BOOL bHsot, BOOL bDulvan)
{
    if (bWithShading)
        return 11;
    if (bDataOnly)
        return 22;
    if (bNone)
        return 0;
    if (bHsot)
        return 33;
    if (bDulvan)
        return 44;
    return 0;
}
