// The image-sensor sequence on the emulated sensors: it converges on a good
// unit, fails on a dark side, and gives back what it changes for a while.
#include "AdjustFixture.h"
#include "SenseCodes.h"

#include <algorithm>

namespace {

// This is the lit level each side should reach; the sequence logs the same value as "GainTarget =
// 2730".
const int GainTargetDefault = 2730;

TEST_F(AdjustTest, GoodUnitConvergesOnTheGainTargetAndTheDarkTarget)
{
    struct Case {
        WORD dpi;
        bool colour;
        bool sheet;
    } cases[] = {
        {300, true, false}, {300, false, false}, {600, true, false}, {600, false, false},
        {300, true, true},  {300, false, true},  {600, true, true},  {600, false, true},
    };
    // The cases cover every combination of 300 and 600 dpi, colour and gray, and with and without
    // a fed sheet.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << (c.colour ? " colour" : " gray") << (c.sheet ? " sheet" : ""));
        SetMode(c.dpi, c.colour);
        if (c.sheet) {
            ASSERT_TRUE(scanner->FeedSheet());
        }
        // Duplex is cleared before the run, so the check after it proves the sequence restores the
        // flag it changes along the way.
        scanner->m_Setting.bDuplex = 0;
        ASSERT_TRUE(CmdAdjustImageSensor(*scanner));
        const tagSETTING& s = scanner->m_Setting;
        EXPECT_EQ(0, s.bDuplex) << "the duplex flag comes back";
        EXPECT_EQ(c.colour ? 3 : 1, s.wImageType) << "the image type comes back";
        EXPECT_EQ(0, s.setGain.FBGreenGrayOdd);
        EXPECT_EQ(128, s.setOffset.FBGreenGrayOdd);

        Levels l = ReadBack();
        for (int side = 0; side < 2; ++side) {
            // The tolerance uses integer arithmetic: 2730 * 2 / 100 = 54, so the lit level must
            // fall between 2676 and 2784.
            EXPECT_NEAR(GainTargetDefault, l.lit[side], GainTargetDefault * 2 / 100) << "side " << side;
            // The dark level must lie within 88..104.
            EXPECT_NEAR(96, l.dark[side], 8) << "side " << side;
        }
        // The sheet is ejected, so the next case starts with the path empty.
        if (c.sheet)
            scanner->CmdObjectPosition(TxCdb::ObjectPositionEject);
    }
}

TEST_F(AdjustTest, SequenceLogsItsStepsAndDumpsTheSetting)
{
    std::string all;
    // LoggedLines returns the logged lines and also copies the whole text into all, which the dump
    // checks below search.
    std::vector<std::string> lines = LoggedLines([&] { ASSERT_TRUE(CmdAdjustImageSensor(*scanner)); }, &all);
    const char* expected[] = {
        "AdjustLampAnapro       (Mode : Color   300DPI)",
        "OffsetAdjustment",
        "\tLevel Front : ",
        "\tOffset Front : ",
        "\tOffsetAdjustment result------------------->",
        "\t\tGain Front : 0, Back 0",
        "\t\tOffset Front : ",
        "\t\tLED Front : (0, 0, 0), Back : (0, 0, 0)",
        "\tOffsetAdjustment result <-------------------",
        "LightAdjustment",
        "\tStep1",
        "\tSaturateLevel : Front ",
        "\tColorMaxLevel : Front ",
        "\tStep2",
        "\tTarget(Color) Front : ",
        "\tStep3",
        "\tLEDRef(R, G, B) Front : (1500, 1500, 1500), Back : (1500, 1500, 1500)",
        "\tLevel(R, G, B) Front : (",
        "\tLEDRefDark(R, G, B) Front : (200, 200, 200), Back : (200, 200, 200)",
        "\tDarkLevel(R, G, B) Front : (",
        "setLED(R,G,B) Front : (",
        "\tLED Front : ",
        "Light Adjustment successfully end.",
        "\t\tGain Front : 0, Back 0",
        "\tLightAdjustment result <-------------------",
        "GainAdjustment",
        "\tGainTarget = 2730",
        "\tFront : ",
        "\tGain Front : ",
        "\tGainAdjustment result------------------->",
        "\tGainAdjustment result <-------------------",
        "OffsetAdjustment",
        "\tOffsetAdjustment result <-------------------",
        "CmdAdjustImageSensor end",
    };
    // Each expected entry is a prefix that must match a later line than the previous match. Any
    // lines between matches are skipped, and one line can never satisfy two entries.
    size_t at = 0;
    for (const char* want : expected) {
        while (at < lines.size() && lines[at].compare(0, strlen(want), want) != 0)
            ++at;
        ASSERT_LT(at, lines.size()) << "missing or out of order: " << want;
        ++at;
    }
    const tagSETTING& s = scanner->m_Setting;
    // The settings dump ends each field with "\r\n" and must print the gain the sequence finally
    // left in the setting.
    EXPECT_NE(std::string::npos, all.find("pSetting->setGain.FrontAndFBRed : " +
                                          std::to_string(s.setGain.FrontAndFBRed) + "\r\n"));
    EXPECT_NE(std::string::npos, all.find("pSetting->setLEDBack.OppositeBlue : 0\r\n"));
    EXPECT_NE(std::string::npos, all.find("\tLED Front : " + std::to_string(s.setLEDFront.Red) + ", Back : " +
                                          std::to_string(s.setLEDBack.Red)));
    size_t dumped = 0;
    // The search restarts at p + 1, so each "pSetting->" occurrence is counted once.
    for (size_t p = all.find("pSetting->"); p != std::string::npos; p = all.find("pSetting->", p + 1))
        ++dumped;
    // The dump holds exactly 27 fields, and the back offset's BackPara1 is not among them.
    EXPECT_EQ(27u, dumped);
    EXPECT_EQ(std::string::npos, all.find("pSetting->setOffset.BackPara1"));
}

TEST_F(AdjustTest, GrayWithRedEmphasisLeavesRedDarkAndNoWordAboveTheLimit)
{
    SetMode(300, false);
    tagSETTING& s = scanner->m_Setting;
    // Red emphasis is turned on for both sides in gray mode.
    s.byColorOption[COLOROPT_EMPHFRONT] = s.byColorOption[COLOROPT_EMPHBACK] = 1;
    ASSERT_TRUE(CmdAdjustImageSensor(*scanner));
    EXPECT_EQ(0, s.setLEDFront.Red);
    EXPECT_EQ(0, s.setLEDBack.Red);
    for (const tagLEDSET* led : {&s.setLEDFront, &s.setLEDBack}) {
        EXPECT_GT(led->Green, 0);
        EXPECT_GT(led->Blue, 0);
        // Neither remaining word may exceed 3000.
        EXPECT_LE(std::max(led->Green, led->Blue), 3000) << "the LED limit at 300 dpi";
    }
    EXPECT_EQ(1, s.byColorOption[COLOROPT_EMPHFRONT]) << "the options stay";
}

TEST_F(AdjustTest, WordsAreClampedBeforeTheLimitScaling)
{
    // A weak reference: the interpolated words lie far beyond 8191.
    // Green and blue both end at 8191, so both meet the limit; scaled from
    // their unclamped values blue alone would.
    SetMode(600, true);
    tagSETTING& s = scanner->m_Setting;
    ASSERT_TRUE(CmdAdjustImageSensor(*scanner));
    for (const tagLEDSET* led : {&s.setLEDFront, &s.setLEDBack}) {
        // At 600 dpi the clamped green and blue words are both scaled to 6000, and red is scaled
        // by the same ratio.
        EXPECT_EQ(6000, led->Green);
        EXPECT_EQ(6000, led->Blue);
        EXPECT_GT(led->Red, 3000);
        EXPECT_LT(led->Red, 6000) << "red scaled with the others";
    }
}

TEST_F(AdjustTest, SideWithoutLightFailsTheSequence)
{
    // Noise is switched off, so the unlit side reads nothing but its pedestal and offset.
    emu.SetImagingNoise(FALSE);
    for (DWORD side : {0u, 1u}) {
        SCOPED_TRACE(side);
        // Only one side is unlit at a time, and it is lit again at the end of each iteration.
        ASSERT_TRUE(emu.SetSideWithoutLight(side, TRUE));
        scanner->m_Setting.bDuplex = 0;
        std::unique_ptr<CCmdError> e = CatchCmdError([&] { CmdAdjustImageSensor(*scanner); });
        ASSERT_NE(nullptr, e.get());
        EXPECT_STREQ("Adjustment failed.", (const char*)e->GetText());
        // Even after the error, the duplex flag and the colour image type must be back to what
        // they were before the run.
        EXPECT_EQ(0, scanner->m_Setting.bDuplex);
        EXPECT_EQ(3, scanner->m_Setting.wImageType);
        ASSERT_TRUE(emu.SetSideWithoutLight(side, FALSE));
    }
}

TEST_F(AdjustTest, DuplexFlagAndImageTypeComeBackWhenAReadFails)
{
    tagSETTING& s = scanner->m_Setting;
    // The sequence: its first read fails.
    s.bDuplex = 0;
    // The injected failure of a 0x28 command must propagate as its own sense code, not as
    // "Adjustment failed.".
    emu.InjectSense(0x28, SENSE_INTERNAL_FAILURE, 1);
    std::unique_ptr<CCmdError> e = CatchCmdError([&] { CmdAdjustImageSensor(*scanner); });
    ASSERT_NE(nullptr, e.get());
    EXPECT_TRUE(e->IsSense(SENSE_INTERNAL_FAILURE));
    EXPECT_EQ(0, s.bDuplex);

    // The light step and the measurement change the image type for a while.
    struct Case {
        WORD type;
        int mode;  // -1: the light step
    } cases[] = {{1, -1}, {1, 2}, {3, 1}};
    for (const Case& c : cases) {
        SetMode(300, c.type == 3);
        // Here duplex is 1, unlike the sequence run above, which started with 0.
        s.bDuplex = 1;
        emu.InjectSense(0x28, SENSE_INTERNAL_FAILURE, 1);
        e = CatchCmdError([&] {
            if (c.mode < 0)
                LightAdjustment(*scanner);
            else
                MeasureLightLevels(*scanner, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   c.mode);
        });
        ASSERT_NE(nullptr, e.get()) << c.mode;
        EXPECT_EQ(c.type, s.wImageType) << c.mode;
    }
}

TEST_F(AdjustTest, EveryReadSendsTheSettingsAnalogPageFirst)
{
    tagSETTING& s = scanner->m_Setting;
    // Every gain, offset and LED value is distinct, so each byte of the sent page shows which
    // field it came from.
    s.setGain = {1, 2, 3, 11, 12, 13, 21, 22, 23};
    s.setOffset = {4, 5, 6, 14, 15, 16, 24, 25, 26};
    s.setLEDFront = {1001, 1002, 1003, 9, 9, 9, 9};
    s.setLEDBack = {2001, 2002, 2003, 9, 9, 9, 9};
    s.nScanCode = 254;
    CSumBuf line;
    // This read happens before the sequence, so it is the first SCAN in the log. Its analog page
    // must reflect exactly the values set above.
    scanner->ReadCalibrationLine(line);
    ASSERT_TRUE(CmdAdjustImageSensor(*scanner));

    std::vector<ScannerCommand> cmds = Commands();
    size_t scans = 0;
    bool first = true;
    for (size_t i = 0; i < cmds.size(); ++i) {
        // The SCAN command blocks have opcode 0x1B.
        if (cmds[i].Opcode() != 0x1B)
            continue;
        ++scans;
        ASSERT_GT(i, 0u);
        // Every SCAN must be directly preceded by an 0xE1 page, never by any other command.
        ASSERT_EQ(0xE1, cmds[i - 1].Opcode()) << "the analog page right before SCAN " << scans;
        if (first) {
            first = false;
            const std::vector<BYTE> page = DataOut(cmds[i - 1]);
            // The page has two 20-byte halves. Each half holds three gains and a zero, three
            // offsets and a zero, then three big-endian LED words (1001 is 0x03 0xE9, 2001 is 0x07
            // 0xD1), then six zeros. The values 1, 2, 3, the offsets 4, 5, 6 and the four trailing
            // 9s of each LED set do not appear.
            const std::vector<BYTE> want = {11, 12, 13, 0, 14, 15, 16, 0, 0x03, 0xE9, 0x03, 0xEA, 0x03, 0xEB,
                                            0,  0,  0,  0,  0,  0,  21, 22, 23, 0, 24, 25, 26, 0, 0x07, 0xD1,
                                            0x07, 0xD2, 0x07, 0xD3, 0, 0, 0, 0, 0, 0};
            EXPECT_EQ(want, page);
        }
    }
    // The expected total is 73 SCANs for the calibration read and the whole sequence.
    EXPECT_EQ(1u + 6 + 48 + 12 + 6, scans);
    // The last page sent holds the gains and LED levels of the result (the
    // final offset step changes the offsets after its read).
    std::vector<BYTE> adjust = emu.VendorItem("adjustData");
    ASSERT_EQ(40u, adjust.size());
    EXPECT_EQ(s.setGain.FrontPara1, adjust[0]);
    EXPECT_EQ(s.setGain.BackPara3, adjust[22]);
    // The front blue word sits at bytes 12–13, which is 8 + 2 × 2, and the back red word at 28–29,
    // which is 20 + 8. Both are high byte first.
    EXPECT_EQ(s.setLEDFront.Blue, adjust[12] << 8 | adjust[13]);
    EXPECT_EQ(s.setLEDBack.Red, adjust[28] << 8 | adjust[29]);
}

} // namespace
