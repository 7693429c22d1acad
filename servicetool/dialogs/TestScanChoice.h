#pragma once
// What the test-scan settings dialog makes of its controls: the choice of
// colour, resolution and side written into a scan-setting block, the
// resolution entries and the shading option of the scan-progress dialog.
#include "Setting.h"

// The resolutions of the list's entries 0 to 3.
enum { TestScanResolutionCount = 4 };
extern const int kTestScanResolutions[TestScanResolutionCount];

// The resolution of entry nEntry; 0 for no entry or one out of range.
int TestScanResolution(int nEntry);
// The entry that shows an X resolution: 200, 300 and 600 have their own,
// anything else shows 100 (entry 0).
int TestScanResolutionEntry(int nXResolution);

// Writes the choice into the block: sensor mode 16, the front colour
// options off, colour (mode 5, three samples) or gray (mode 2, one), the
// X resolution of the entry (600 without one) and the duplex flag.
void ApplyTestScanChoice(tagSETTING& s, BOOL bColor, int nResolutionEntry, BOOL bDuplex);

// The scan-progress dialog's shading option of the first checked button,
// in this order: 11, 22, 0, 33, 44; 0 when none is checked.
int TestScanShadingOption(BOOL bWithShading, BOOL bDataOnly, BOOL bNone, BOOL bHsot, BOOL bDulvan);
