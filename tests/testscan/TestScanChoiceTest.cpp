// The choice of the test-scan settings dialog written into a setting
// block, its resolution entries and its shading option codes.
#include "TestScanChoice.h"

#include <gtest/gtest.h>

#include <cstring>

// TestScanResolution maps entries 0 to 3 onto 100, 200, 300 and 600, and TestScanResolutionEntry
// maps them back; any other resolution, such as 150 or 1200, gives entry 0.
TEST(TestScanResolution, EntriesAndTheEntryOfAResolution)
{
    const int resolutions[] = {100, 200, 300, 600};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(resolutions[i], TestScanResolution(i));
        EXPECT_EQ(i, TestScanResolutionEntry(resolutions[i]));
    }
    // Entries just outside each end, -1 and 4, give 0.
    EXPECT_EQ(0, TestScanResolution(-1));
    EXPECT_EQ(0, TestScanResolution(4));
    for (int other : {0, 150, 400, 1200, 65535})
        EXPECT_EQ(0, TestScanResolutionEntry(other)) << other;
}

TEST(TestScanChoice, WritesModeFrontOptionsColourResolutionAndSide)
{
    // Colour TRUE is expected to write composition 5 and image type 3, and FALSE writes 2 and 1;
    // the last case shows entry -1 still writing 600 as the x resolution.
    const struct {
        BOOL color;
        int entry;
        BOOL duplex;
        int composition;
        WORD imageType;
        WORD xResolution;
    } cases[] = {
        {TRUE, 1, FALSE, 5, 3, 200},  {FALSE, 0, TRUE, 2, 1, 100}, {TRUE, 3, TRUE, 5, 3, 600},
        {FALSE, 2, FALSE, 2, 1, 300}, {TRUE, -1, FALSE, 5, 3, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << c.entry << " colour " << c.color);
        tagSETTING s;
        // The 0xAA fill marks every byte the call must leave alone; sensor mode 32 must be
        // overwritten and y resolution 150 must be kept.
        memset(&s, 0xAA, sizeof s);
        s.bySensorMode = 32;
        s.wYResolution = 150;
        tagSETTING before = s;
        ApplyTestScanChoice(s, c.color, c.entry, c.duplex);
        EXPECT_EQ(16, s.bySensorMode);
        for (int i : {COLOROPT_DROPFRONT, COLOROPT_EMPHFRONT, COLOROPT_EMBOSSFRONT})
            EXPECT_EQ(0, s.byColorOption[i]) << i;
        for (int i : {COLOROPT_DROPBACK, COLOROPT_EMPHBACK, COLOROPT_EMBOSSBACK})
            EXPECT_EQ(0xAA, s.byColorOption[i]) << "the back keeps its option " << i;
        EXPECT_EQ(c.composition, s.nComposition);
        EXPECT_EQ(c.imageType, s.wImageType);
        EXPECT_EQ(c.xResolution, s.wXResolution);
        EXPECT_EQ(150, s.wYResolution);
        EXPECT_EQ(c.duplex ? 1 : 0, s.bDuplex);
        // Nothing else changes.
        before.bySensorMode = s.bySensorMode;
        memcpy(before.byColorOption, s.byColorOption, sizeof s.byColorOption);
        before.nComposition = s.nComposition;
        before.wImageType = s.wImageType;
        before.wXResolution = s.wXResolution;
        before.bDuplex = s.bDuplex;
        EXPECT_EQ(0, memcmp(&before, &s, sizeof s));
    }
}

// The first set flag wins in the order shading 11, data only 22, none 0, hsot 33, dulvan 44, with
// 0 when none is set. For example, {0,1,0,1,1} gives 22, and {0,0,1,1,0} gives 0 because none
// comes before hsot.
TEST(TestScanShadingOption, TheFirstCheckedInTheOrderOfTheButtons)
{
    const struct {
        BOOL shading, dataOnly, none, hsot, dulvan;
        int code;
    } cases[] = {
        {1, 0, 0, 0, 0, 11}, {0, 1, 0, 0, 0, 22}, {0, 0, 1, 0, 0, 0},  {0, 0, 0, 1, 0, 33},
        {0, 0, 0, 0, 1, 44}, {0, 0, 0, 0, 0, 0},  {0, 1, 0, 1, 1, 22}, {0, 0, 1, 1, 0, 0},
        {1, 1, 1, 1, 1, 11}, {0, 0, 0, 1, 1, 33},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.code, TestScanShadingOption(c.shading, c.dataOnly, c.none, c.hsot, c.dulvan))
            << c.shading << c.dataOnly << c.none << c.hsot << c.dulvan;
}
