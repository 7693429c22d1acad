// The LED and analog front end adjustments on the emulated sensors.
#include "AdjustFixture.h"

#include "AnaproAdjustment.h"
#include "LEDAdjustment.h"

#include <cstdlib>

namespace {

// Net level (maximum above the dark level) of each side with only one
// colour word lit on both sides.
void NetLevels(CScannerEngine& scanner, WORD tagLEDSET::*colour, int net[2])
{
    // Both LED sets are zeroed first, so that copying one colour word from each stored set leaves
    // exactly one colour lit on each side.
    tagSETTING& s = scanner.m_Setting;
    s.setLEDFront = tagLEDSET{};
    s.setLEDBack = tagLEDSET{};
    s.setLEDFront.*colour = s.setLEDFrontStored.*colour;
    s.setLEDBack.*colour = s.setLEDBackStored.*colour;
    s.nScanCode = 253;
    CSumBuf line, side[2];
    scanner.ReadAveragedImage(line, TRUE, 0);
    // SplitSides receives whether the image type is 3, the value that the colour LED adjustment
    // leaves in the setting.
    SplitSides(line, s.wImageType == 3, side[0], side[1]);
    for (int k = 0; k < 2; ++k)
        net[k] = (int)side[k].GetMax() - scanner.m_nDarkLevel[k];
}

TEST_F(AdjustTest, ColourLEDAdjustmentBringsEachColourToItsTarget)
{
    // The test relies on LEDAdjustment itself switching the setting to image type 3 and
    // composition 5, as checked below.
    scanner->LEDAdjustment();
    tagSETTING& s = scanner->m_Setting;
    EXPECT_EQ(3, s.wImageType);
    EXPECT_EQ(5, s.nComposition);
    EXPECT_EQ(8191, s.setLEDFrontStored.OppositeRed) << "the opposite words light nothing";

    int sat[2];
    scanner->MeasureSaturation(sat[0], sat[1]);
    // Each side's target is half its saturation level. For example, a saturation of 3000 gives a
    // target of 1500.
    const int target[2] = {(int)(sat[0] * 0.5), (int)(sat[1] * 0.5)};
    const int range = 3;
    WORD tagLEDSET::*const colours[3] = {&tagLEDSET::Red, &tagLEDSET::Green, &tagLEDSET::Blue};
    for (int c = 0; c < 3; ++c) {
        EXPECT_GT(s.setLEDFrontStored.*colours[c], 0) << c;
        EXPECT_LT(s.setLEDFrontStored.*colours[c], 8191) << c;
        int net[2];
        NetLevels(*scanner, colours[c], net);
        // The integer percent check lets the error reach just under 4%. With a target of 1500, a
        // difference of 59 gives 5900/1500 = 3 and passes, while 60 gives 4 and fails.
        for (int k = 0; k < 2; ++k)
            EXPECT_LE(std::abs(net[k] - target[k]) * 100 / target[k], range)
                << "colour " << c << " side " << k << ": " << net[k] << " for " << target[k];
    }
}

TEST_F(AdjustTest, LEDAdjustmentLeavesSensorMode32Alone)
{
    // With sensor mode 32 the adjustment must send no command at all.
    scanner->m_Setting.bySensorMode = 32;
    scanner->LEDAdjustment();
    EXPECT_TRUE(Commands().empty());
}

TEST_F(AdjustTest, AnaproAdjustmentCompletesOnAGoodUnit)
{
    scanner->LEDAdjustment();
    tagSETTING& s = scanner->m_Setting;
    const tagLEDSET stored = s.setLEDFrontStored;
    // The log is cleared after the LED step, so that ScanWindows and the log hold only the analog
    // adjustment's scans.
    emu.ClearLog();
    std::string log;
    std::unique_ptr<CCmdError> e;
    LoggedLines([&] { e = CatchCmdError([&] { scanner->AnaproAdjustment(); }); }, &log);
    // The streamed message is evaluated only when the assertion fails, which is when e is
    // non-null.
    ASSERT_EQ(nullptr, e.get()) << (const char*)e->GetText() << "\n" << log;
    EXPECT_EQ(0, memcmp(&s.setGain, &s.setGainStored, sizeof s.setGain));
    EXPECT_EQ(0, memcmp(&s.setOffset, &s.setOffsetStored, sizeof s.setOffset));
    EXPECT_EQ(0, memcmp(&stored, &s.setLEDFront, sizeof stored)) << "the stored LED levels are in use";
    // Both searched gains must lie between the lower gain, 35, and the byte maximum, 255.
    for (int g : {s.setGain.FrontAndFBRed, s.setGain.BackAndFBBlueGrayEven}) {
        EXPECT_GE(g, 35);
        EXPECT_LE(g, 255);
    }
    EXPECT_EQ(35, s.setGain.FBGreenGrayOdd) << "not a channel of sensor mode 16: the lower gain, never searched";
    EXPECT_EQ(10, s.setOffset.FrontAndFBRed) << "the dark level is inside the window at the minimum offset";
    EXPECT_EQ(10, s.setOffset.BackAndFBBlueGrayEven);
    EXPECT_EQ(0, s.setOffset.FBGreenGrayOdd);
    // Offset (FF), gain passes (FE), offset (FF).
    std::vector<std::vector<BYTE>> scans = ScanWindows();
    // The scan windows are expected in order: an offset pass with window bytes FF, then at least
    // one gain pass with FE, and a final offset pass with FF.
    ASSERT_GE(scans.size(), 4u);
    EXPECT_EQ(Bytes({0xFF, 0xFF}), scans.front());
    EXPECT_EQ(Bytes({0xFE, 0xFE}), scans[1]);
    EXPECT_EQ(Bytes({0xFF, 0xFF}), scans.back());
}

TEST_F(AdjustTest, DisconnectedSideFailsTheAnalogAdjustment)
{
    for (DWORD side : {0u, 1u}) {
        SCOPED_TRACE(side);
        // Setting a stuck level of 0 makes one side read as disconnected. A level of -1 releases
        // it, so each iteration starts from a healthy unit.
        ASSERT_TRUE(emu.SetSideStuck(side, 0));
        std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->AnaproAdjustment(); });
        ASSERT_NE(nullptr, e.get());
        EXPECT_STREQ("Adjustment failed.", (const char*)e->GetText());
        ASSERT_TRUE(emu.SetSideStuck(side, -1));
    }
}

TEST_F(AdjustTest, SideStuckNearFullScaleFailsAfterTheLastGainPass)
{
    // This side is held at 4000, close to the 4095 output ceiling. The failure is expected only
    // after 32 gain passes, each counted by its FE window bytes.
    ASSERT_TRUE(emu.SetSideStuck(1, 4000));
    std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->AnaproAdjustment(); });
    ASSERT_NE(nullptr, e.get());
    EXPECT_STREQ("Adjustment failed.", (const char*)e->GetText());
    size_t gainPasses = 0;
    for (const std::vector<BYTE>& w : ScanWindows())
        gainPasses += w == Bytes({0xFE, 0xFE});
    EXPECT_EQ(32u, gainPasses);
}

TEST_F(AdjustTest, OffsetStepWithoutTheBackSideLeavesItsOffsetAtZero)
{
    tagSETTING& s = scanner->m_Setting;
    s.bySensorMode = 16;
    s.bDuplex = 0;
    // The value 77 is set in advance, so that reading 0 afterwards proves the offset step wrote
    // the back offset.
    s.setOffset.BackAndFBBlueGrayEven = 77;
    s.nScanCode = 255;
    PrepareAdjustScan(*scanner);
    // bDuplex is cleared again after PrepareAdjustScan, so that the offset step sees 0 whatever
    // the preparation left.
    s.bDuplex = 0;
    scanner->OffsetAdjsutment(10);
    EXPECT_EQ(0, s.setOffset.BackAndFBBlueGrayEven);
    EXPECT_EQ(10, s.setOffset.FrontAndFBRed);
}

} // namespace
