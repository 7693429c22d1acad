// The light-adjustment page (FF 1E / 1F) and the analog page (E0 / E1)
// against the setting block, the save's debug-log dump and the fallback to
// the persisted defaults.
#include "DebugLogText.h"
#include "VendorFixture.h"

#include "DebugLog.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Stores v big-endian in two bytes, high byte first, so 0x0102 becomes 01 02 at off and off+1;
// bits above 16 are dropped by the BYTE casts.
void Put16(std::vector<BYTE>& page, size_t off, int v)
{
    page[off] = (BYTE)(v >> 8);
    page[off + 1] = (BYTE)v;
}

// A light page with a distinct value in every field.
std::vector<BYTE> LightPage()
{
    // 176 bytes is 0xB0, the length byte that both the FF 1E read and the FF 1F save carry, so the
    // page is exactly one block of data.
    std::vector<BYTE> p(176, 0);
    // Each value's high byte marks the field group and its low byte the colour index, so a
    // misplaced field shows at once: for example the gray back blue LED is i = 2, written as
    // 0x0203 at offsets 10 and 11. The per-colour gains and offsets step by 4 bytes and the YG
    // bytes step by 2.
    for (int i = 0; i < 3; ++i) {
        Put16(p, 0 + 2 * i, 0x0101 + i);    // gray front LED
        Put16(p, 6 + 2 * i, 0x0201 + i);    // gray back LED
        Put16(p, 20 + 2 * i, 0x0301 + i);   // drop-out front LED
        Put16(p, 26 + 2 * i, 0x0401 + i);   // drop-out back LED
        Put16(p, 56 + 2 * i, 0x0501 + i);   // red emphasis LED
        Put16(p, 116 + 2 * i, 0x0601 + i);  // emboss LED
        p[32 + 4 * i] = (BYTE)(31 + i);     // drop-out gains
        p[44 + 4 * i] = (BYTE)(41 + i);     // drop-out offsets
        p[148 + 2 * i] = (BYTE)(73 + i);    // drop-out YG
    }
    // Single-byte gray fields, checked in the read test as front gain (12), back gain (14), front
    // offset (16) and back offset (18).
    p[12] = 21;
    p[14] = 22;
    p[16] = 23;
    p[18] = 24;
    // Gains and offsets of red emphasis (68, 72) and emboss (128, 132), then YG levels: gray front
    // and back (144, 146) and red emphasis (160). Byte 166 and the drop-out YG bytes at 148 to 152
    // are filled too, and the save test expects them back as zero.
    p[68] = 51;
    p[72] = 52;
    p[128] = 61;
    p[132] = 62;
    p[144] = 71;
    p[146] = 72;
    p[160] = 76;
    p[166] = 77;
    return p;
}

class LightDataTest : public VendorTest {};

// One FF 1E block reads the page into the given block: every mode table is filled, and the gray
// entries are then copied into the current gain, offset and LED fields.
TEST_F(LightDataTest, ReadStoresEveryFieldAndMakesGrayCurrent)
{
    SetItem("lightAdjust", LightPage());
    tagSETTING s = {};
    scanner->CmdReadLightAdjustData(&s);

    const tagLEDPAIR& gray = s.setLEDMode[MODELED_GRAY];
    EXPECT_EQ((std::vector<int>{0x101, 0x102, 0x103, 0x201, 0x202, 0x203}),
              (std::vector<int>{gray.Front.Red, gray.Front.Green, gray.Front.Blue, gray.Back.Red, gray.Back.Green,
                                gray.Back.Blue}));
    EXPECT_EQ(21, s.setGainMode[MODESET_GRAY].FrontAndFBRed);
    EXPECT_EQ(22, s.setGainMode[MODESET_GRAY].BackAndFBBlueGrayEven);
    EXPECT_EQ(23, s.setOffsetMode[MODESET_GRAY].FrontAndFBRed);
    EXPECT_EQ(24, s.setOffsetMode[MODESET_GRAY].BackAndFBBlueGrayEven);
    EXPECT_EQ(0x301, s.setLEDMode[MODELED_REDDROP].Front.Red);
    EXPECT_EQ(0x302, s.setLEDMode[MODELED_GREENDROP].Front.Green);
    EXPECT_EQ(0x303, s.setLEDMode[MODELED_BLUEDROP].Front.Blue);
    EXPECT_EQ(0x401, s.setLEDMode[MODELED_REDDROP].Back.Red);
    EXPECT_EQ(0x402, s.setLEDMode[MODELED_GREENDROP].Back.Green);
    EXPECT_EQ(0x403, s.setLEDMode[MODELED_BLUEDROP].Back.Blue);
    // Each drop-out mode keeps only the LED of its own colour, so the red drop-out front Green
    // stays at the 0 it was initialised with.
    EXPECT_EQ(0, s.setLEDMode[MODELED_REDDROP].Front.Green) << "a drop-out mode carries one LED only";
    EXPECT_EQ((std::vector<int>{31, 32, 33, 41, 42, 43}),
              (std::vector<int>{s.setGainMode[MODESET_REDDROP].FrontAndFBRed, s.setGainMode[MODESET_GREENDROP].FrontAndFBRed,
                                s.setGainMode[MODESET_BLUEDROP].FrontAndFBRed,
                                s.setOffsetMode[MODESET_REDDROP].FrontAndFBRed,
                                s.setOffsetMode[MODESET_GREENDROP].FrontAndFBRed,
                                s.setOffsetMode[MODESET_BLUEDROP].FrontAndFBRed}));
    const tagLEDSET& emph = s.setLEDMode[MODELED_REDEMPH].Front;
    EXPECT_EQ((std::vector<int>{0x501, 0x502, 0x503}), (std::vector<int>{emph.Red, emph.Green, emph.Blue}));
    EXPECT_EQ(51, s.setGainMode[MODESET_REDEMPH].FrontAndFBRed);
    EXPECT_EQ(52, s.setOffsetMode[MODESET_REDEMPH].FrontAndFBRed);
    const tagLEDSET& emboss = s.setLEDMode[MODELED_EMBOSS].Front;
    EXPECT_EQ((std::vector<int>{0x601, 0x602, 0x603}), (std::vector<int>{emboss.Red, emboss.Green, emboss.Blue}));
    EXPECT_EQ(61, s.setGainMode[MODESET_EMBOSS].FrontAndFBRed);
    EXPECT_EQ(62, s.setOffsetMode[MODESET_EMBOSS].FrontAndFBRed);
    // Only the low byte of YGWord comes from the page, so only that byte is compared.
    EXPECT_EQ(71, gray.Front.YGWord & 0xFF);
    EXPECT_EQ(72, gray.Back.YGWord & 0xFF);
    EXPECT_EQ(76, emph.YGWord & 0xFF);

    // The comparison is byte for byte over the whole struct, so every member of the current fields
    // must match the gray mode, including members the test does not name.
    EXPECT_EQ(0, memcmp(&s.setGain, &s.setGainMode[MODESET_GRAY], sizeof s.setGain));
    EXPECT_EQ(0, memcmp(&s.setOffset, &s.setOffsetMode[MODESET_GRAY], sizeof s.setOffset));
    EXPECT_EQ(0, memcmp(&s.setLEDFront, &gray.Front, sizeof s.setLEDFront));
    EXPECT_EQ(0, memcmp(&s.setLEDBack, &gray.Back, sizeof s.setLEDBack));

    ASSERT_EQ(1u, Commands().size());
    EXPECT_EQ(Bytes({0xFF, 0, 0x1E, 0, 0, 0, 0, 0, 0xB0, 0}), Commands()[0].Cdb());
}

// With no block passed, the read fills the scanner's own m_Setting.
TEST_F(LightDataTest, NoSettingGivenMeansTheScannersOwn)
{
    SetItem("lightAdjust", LightPage());
    scanner->CmdReadLightAdjustData();
    EXPECT_EQ(0x0501, scanner->m_Setting.setLEDMode[MODELED_REDEMPH].Front.Red);
    EXPECT_EQ(0x0101, scanner->m_Setting.setLEDFront.Red);
}

// Saving after a read must send back the same 176 bytes with FF 1F, except that offsets 148, 150,
// 152 and 166 go out as zero. The device's stored page must equal what was sent.
TEST_F(LightDataTest, SaveWritesThePageItReadWithTheUnusedYGLevelsZero)
{
    std::vector<BYTE> page = LightPage();
    SetItem("lightAdjust", page);
    scanner->CmdReadLightAdjustData();
    // Clearing the log drops the FF 1E read, so that only the save's block is counted.
    emu.ClearLog();
    scanner->CmdSaveLightAdjustData();

    std::vector<ScannerCommand> cmds = Commands();
    ASSERT_EQ(1u, cmds.size());
    EXPECT_EQ(Bytes({0xFF, 0, 0x1F, 0, 0, 0, 0, 0, 0xB0, 0}), cmds[0].Cdb());
    for (size_t off : {148u, 150u, 152u, 166u})
        page[off] = 0;
    EXPECT_EQ(page, DataOut(cmds[0]));
    EXPECT_EQ(page, Item("lightAdjust"));
}

// LED levels up to 1023 need more than one byte. They are stored big-endian at offsets 56 to 61:
// 700 is 02 BC, 321 is 01 41 and 1023 is 03 FF.
TEST_F(LightDataTest, RedEmphasisLedsSurviveARoundTrip)
{
    tagLEDSET& emph = scanner->m_Setting.setLEDMode[MODELED_REDEMPH].Front;
    emph.Red = 700;
    emph.Green = 321;
    emph.Blue = 1023;
    scanner->CmdSaveLightAdjustData();
    std::vector<BYTE> page = Item("lightAdjust");
    EXPECT_EQ(Bytes({0x02, 0xBC, 0x01, 0x41, 0x03, 0xFF}), std::vector<BYTE>(page.begin() + 56, page.begin() + 62));

    // emph refers into m_Setting, so after it is cleared, the only source for the values read back
    // is the page the save left on the device.
    emph = tagLEDSET();
    scanner->CmdReadLightAdjustData();
    EXPECT_EQ(700, emph.Red);
    EXPECT_EQ(321, emph.Green);
    EXPECT_EQ(1023, emph.Blue);
}

// The entries of a debug log without their stamps.
std::vector<std::string> LogEntries(const std::string& path)
{
    // The file is read in binary mode so that DebugLogEntries sees the bytes exactly as the log
    // wrote them.
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string all = ss.str();
    return DebugLogEntries(all);
}

TEST_F(LightDataTest, SaveDumpsTheValuesToTheDebugLog)
{
    SetItem("lightAdjust", LightPage());
    scanner->CmdReadLightAdjustData();
    // Logging is switched off right after the save, and the file is deleted before any assertion
    // runs, so a failing check cannot leave the file behind.
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string path = std::string(dir) + "vendorcommands-save.log";
    SetDebugLogFile(path.c_str());
    scanner->CmdSaveLightAdjustData();
    SetDebugLogFile("");
    std::vector<std::string> lines = LogEntries(path);
    DeleteFileA(path.c_str());

    const tagSETTING& s = scanner->m_Setting;
    // The expected dump is a header line, then for each of the six modes its front and back R, G,
    // B and the YG low byte, then seven gains, seven offsets and a footer line.
    std::vector<std::string> expected = {"SAVE ADJUSTMENT DATA ----------------->"};
    const char* modes[] = {"Gray", "RedDropOut", "GreenDropOut", "BlueDropOut", "RedEmphasis", "Emboss"};
    const int records[] = {MODELED_GRAY, MODELED_REDDROP, MODELED_GREENDROP, MODELED_BLUEDROP, MODELED_REDEMPH,
                           MODELED_EMBOSS};
    for (int m = 0; m < 6; ++m) {
        expected.push_back(std::string("\t") + modes[m]);
        for (int side = 0; side < 2; ++side) {
            const tagLEDSET& led = side ? s.setLEDMode[records[m]].Back : s.setLEDMode[records[m]].Front;
            expected.push_back(side ? "\t\tBack" : "\t\tFront");
            expected.push_back("\t\t\tRed = " + std::to_string(led.Red));
            expected.push_back("\t\t\tGreen = " + std::to_string(led.Green));
            expected.push_back("\t\t\tBlue = " + std::to_string(led.Blue));
            expected.push_back("\t\t\tYG = " + std::to_string(led.YGWord & 0xFF));
        }
    }
    for (const char* line : {"\tGain Gray  Front (21)", "\tGain Gray  Back  (22)", "\tGain Red   Front (31)",
                             "\tGain Green Front (32)", "\tGain Blue  Front (33)", "\tGain Red Emphasis Front (51)",
                             "\tGain Emboss Front (61)", "\tOffset Gray  Front (23)", "\tOffset Gray  Back  (24)",
                             "\tOffset Red   Front (41)", "\tOffset Green Front (42)", "\tOffset Blue  Front (43)",
                             "\tOffset Red Emphasis Front (52)", "\tOffset Emboss Front (62)",
                             "SAVE ADJUSTMENT DATA <-----------------"})
        expected.push_back(line);
    // Only the first lines are compared, so entries that come after the footer do not fail the
    // test.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(expected, std::vector<std::string>(lines.begin(), lines.begin() + (std::ptrdiff_t)expected.size()));
    // expected[3] is the gray front red line; 257 is 0x0101 from the page, which shows the dump
    // was built from the values just read and not from zeros.
    EXPECT_EQ("\t\t\tRed = 257", expected[3]) << "the gray front red LED of the page";
}

// A refused read (sense key 3, ASC 0x11) must leave the block filled from m_Settings instead of
// the page.
TEST_F(LightDataTest, FailedReadFallsBackToThePersistedDefaults)
{
    scanner->m_Settings.m_GainDefault = 11;
    scanner->m_Settings.m_OffsetDefault = 2;
    scanner->m_Settings.m_LEDDefault = 900;
    tagSETTING s = {};
    // Filling setGain with 0x77 tells apart a field the fallback leaves alone, such as FrontPara1,
    // from one it writes.
    memset(&s.setGain, 0x77, sizeof s.setGain);
    FailNext(emu, 0xFF, 3, 0x11, 0);
    scanner->ReadLightAdjustDataOrDefault(&s);

    EXPECT_EQ((std::vector<int>{11, 11, 11, 0x77}),
              (std::vector<int>{s.setGain.FrontAndFBRed, s.setGain.BackAndFBBlueGrayEven, s.setGain.FBGreenGrayOdd,
                                s.setGain.FrontPara1}));
    // Only the first two offset fields take m_OffsetDefault; FBGreenGrayOdd is expected as 0,
    // whereas the gain's third field takes the gain default of 11.
    EXPECT_EQ((std::vector<int>{2, 2, 0}),
              (std::vector<int>{s.setOffset.FrontAndFBRed, s.setOffset.BackAndFBBlueGrayEven,
                                s.setOffset.FBGreenGrayOdd}));
    // Both gray sides get the LED default of 900 on red, green and blue, with OppositeRed at 0,
    // and the current LED fields must then match the gray pair.
    for (const tagLEDSET* led : {&s.setLEDMode[MODELED_GRAY].Front, &s.setLEDMode[MODELED_GRAY].Back}) {
        EXPECT_EQ(900, led->Red);
        EXPECT_EQ(900, led->Green);
        EXPECT_EQ(900, led->Blue);
        EXPECT_EQ(0, led->OppositeRed);
    }
    EXPECT_EQ(0, memcmp(&s.setLEDFront, &s.setLEDMode[MODELED_GRAY].Front, sizeof s.setLEDFront));
    EXPECT_EQ(0, memcmp(&s.setLEDBack, &s.setLEDMode[MODELED_GRAY].Back, sizeof s.setLEDBack));
}

// On success the quiet read returns TRUE and the page values win over an LED default of 900.
TEST_F(LightDataTest, SuccessfulReadIgnoresTheDefaults)
{
    scanner->m_Settings.m_LEDDefault = 900;
    SetItem("lightAdjust", LightPage());
    EXPECT_EQ(TRUE, scanner->ReadLightAdjustDataQuiet());
    EXPECT_EQ(0x0101, scanner->m_Setting.setLEDFront.Red);
    EXPECT_EQ(0x0201, scanner->m_Setting.setLEDBack.Red);
}

// The 40-byte (0x28) analog page has front gains at 0 to 2, front offsets at 4 to 6, and front
// LEDs as 16-bit big-endian values at 8, 10 and 12. The back side uses the same layout 20 bytes
// later.
TEST_F(LightDataTest, AnalogPageMapsTheFrontEndRegisters)
{
    std::vector<BYTE> page(40, 0);
    page[0] = 1, page[1] = 2, page[2] = 3, page[4] = 4, page[5] = 5, page[6] = 6;
    Put16(page, 8, 0x0708);
    Put16(page, 10, 0x090A);
    Put16(page, 12, 0x0B0C);
    page[20] = 11, page[21] = 12, page[22] = 13, page[24] = 14, page[25] = 15, page[26] = 16;
    Put16(page, 28, 0x1718);
    Put16(page, 30, 0x191A);
    Put16(page, 32, 0x1B1C);
    SetItem("adjustData", page);

    tagSETTING s = {};
    scanner->CmdReadAdjustData(&s);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 11, 12, 13}),
              (std::vector<int>{s.setGain.FrontPara1, s.setGain.FrontPara2, s.setGain.FrontPara3, s.setGain.BackPara1,
                                s.setGain.BackPara2, s.setGain.BackPara3}));
    EXPECT_EQ((std::vector<int>{4, 5, 6, 14, 15, 16}),
              (std::vector<int>{s.setOffset.FrontPara1, s.setOffset.FrontPara2, s.setOffset.FrontPara3,
                                s.setOffset.BackPara1, s.setOffset.BackPara2, s.setOffset.BackPara3}));
    EXPECT_EQ((std::vector<int>{0x0708, 0x090A, 0x0B0C, 0x1718, 0x191A, 0x1B1C}),
              (std::vector<int>{s.setLEDFront.Red, s.setLEDFront.Green, s.setLEDFront.Blue, s.setLEDBack.Red,
                                s.setLEDBack.Green, s.setLEDBack.Blue}));

    // Written back from another block, unrelated registers stay out of it.
    s.setGain.FrontAndFBRed = 0x99;
    // Neither field has a place in the analog page. The device copy is set to 0xEE so that the
    // page written back must come entirely from s, and it must equal the original page, which
    // shows that these two changes and the unmapped bytes stay out.
    s.setLEDFront.OppositeRed = 0x999;
    SetItem("adjustData", std::vector<BYTE>(40, 0xEE));
    emu.ClearLog();
    scanner->CmdWriteAdjustData(&s);
    std::vector<ScannerCommand> cmds = Commands();
    ASSERT_EQ(1u, cmds.size());
    // The E1 write and the E0 read both carry 3 in byte 5 and 0x28 (40) as the length.
    EXPECT_EQ(Bytes({0xE1, 0, 0, 0, 0, 3, 0, 0, 0x28, 0}), cmds[0].Cdb());
    EXPECT_EQ(page, DataOut(cmds[0]));
    EXPECT_EQ(page, Item("adjustData"));

    emu.ClearLog();
    // With no block passed, the read lands in m_Setting.
    scanner->CmdReadAdjustData();
    EXPECT_EQ(Bytes({0xE0, 0, 0, 0, 0, 3, 0, 0, 0x28, 0}), Commands()[0].Cdb());
    EXPECT_EQ(0x1B1C, scanner->m_Setting.setLEDBack.Blue);
}

} // namespace
