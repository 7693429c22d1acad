// What the emulated scanner does for the light-guide correction: paper out
// (E9 qualifier 3) takes the held sheet out unless it fails, and the
// bright-window fault makes the adjustment line, and only it, brighter.
#include "AdjustFixture.h"
#include "SenseCodes.h"
#include "ScannerState.h"

namespace {

class LightGuideEmulatorTest : public AdjustTest {
protected:
    // Puts the bright-window factor back to 1 while the emulator is still loaded, so a failed test
    // does not leave a bright device for the next one.
    void TearDown() override
    {
        if (emu.Load())
            SetEmuBrightWindow(1);
        AdjustTest::TearDown();
    }
    bool SheetInPath() const
    {
        // Only the in-path flag is used; the feeder value is ignored.
        DWORD feeder = 0;
        BOOL inPath = FALSE;
        emu.GetPaperPath(&feeder, &inPath);
        return inPath != FALSE;
    }
};

TEST_F(LightGuideEmulatorTest, PaperOutEjectsTheHeldSheetUnlessItFails)
{
    ASSERT_TRUE(scanner->FeedSheet());
    ASSERT_TRUE(SheetInPath());
    // The first CmdPaperOut then fails with the jam sense and the second succeeds, so here the
    // fault hits a single command.
    emu.InjectSense(0xE9, SENSE_PAPER_JAM, 1);
    std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->CmdPaperOut(); });
    ASSERT_NE(nullptr, e.get());
    EXPECT_TRUE(e->IsSense(SENSE_PAPER_JAM));
    EXPECT_TRUE(SheetInPath()) << "a jammed eject leaves the sheet";
    scanner->CmdPaperOut();
    EXPECT_FALSE(SheetInPath());
    // With no sheet held, paper out neither throws nor changes the path.
    scanner->CmdPaperOut();
    EXPECT_FALSE(SheetInPath()) << "nothing held: nothing happens";
}

TEST_F(LightGuideEmulatorTest, ABrightWindowRaisesTheAdjustmentLineOnly)
{
    SetMode(300, false);
    tagSETTING& s = scanner->m_Setting;
    // Gain and offset zeroed and every LED at 600 on both sides, so the window factor is the only
    // thing that differs between the two rounds of reads.
    memset(&s.setGain, 0, sizeof s.setGain);
    memset(&s.setOffset, 0, sizeof s.setOffset);
    for (tagLEDSET* led : {&s.setLEDFront, &s.setLEDBack})
        led->Red = led->Green = led->Blue = 600;
    // nScanCode is set to 254 before each adjust-line read, so the normal and bright reads run
    // with the same code.
    s.nScanCode = 254;
    CSumBuf dark, line, calibration;
    scanner->ReadSettledLine(dark);
    s.nScanCode = 254;
    scanner->ReadAdjustScanLine(line);
    scanner->ReadCalibrationLine(calibration);

    ASSERT_TRUE(SetEmuBrightWindow(2));
    CSumBuf brightLine, brightCalibration;
    s.nScanCode = 254;
    scanner->ReadAdjustScanLine(brightLine);
    scanner->ReadCalibrationLine(brightCalibration);
    ASSERT_EQ(line.GetSize(), brightLine.GetSize());
    const int mid = line.GetSize() / 4;
    // Subtracting the dark line compares signal only; factor 2 should double it.
    const double normal = (double)line[mid] - dark[mid];
    const double bright = (double)brightLine[mid] - dark[mid];
    EXPECT_NEAR(2.0, bright / normal, 0.05);
    EXPECT_NEAR((double)calibration[mid], (double)brightCalibration[mid], 4.0) << "window FE is not affected";
    // A factor of 65 is refused.
    EXPECT_FALSE(SetEmuBrightWindow(65));
}

TEST(LightGuideEmulatorState, TheBrightWindowFactorIsKept)
{
    txemu::ScannerState st;
    st.device.imaging.brightWindowFactor = 3;
    txemu::ScannerState back;
    // A serialize and deserialize round trip must carry brightWindowFactor through.
    ASSERT_TRUE(txemu::DeserializeState(txemu::SerializeState(st), &back));
    EXPECT_EQ(3u, back.device.imaging.brightWindowFactor);
}

} // namespace
