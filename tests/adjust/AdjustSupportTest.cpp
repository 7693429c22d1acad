// The shared pieces of the adjustments against the emulated device and the
// registry: analog set, merged LED words, calibration reads, progress texts,
// logs and the driver's analog set.
#include "AdjustFixture.h"
#include "SenseCodes.h"

#include "Localization.h"
#include "Message.h"

#include <algorithm>
#include <new>
#include <cstring>

namespace {

TEST_F(AdjustTest, AnalogSetRoundTripsTheFourMembers)
{
    tagSETTING& s = scanner->m_Setting;
    SetKnownAnalogSet();
    tagANALOGSET set;
    // Filling with 0xCC makes any member that GetAnalogSet leaves unwritten differ from the known
    // values.
    memset(&set, 0xCC, sizeof set);
    scanner->GetAnalogSet(set);
    EXPECT_EQ(0, memcmp(&set.setGain, &s.setGain, sizeof set.setGain));
    EXPECT_EQ(0, memcmp(&set.setLEDBack, &s.setLEDBack, sizeof set.setLEDBack));
    // A full copy lets the whole-struct comparison below catch writes by SetAnalogSet to fields
    // outside the four members.
    const tagSETTING before = s;
    memset(&s.setGain, 0, sizeof s.setGain);
    memset(&s.setOffset, 0, sizeof s.setOffset);
    memset(&s.setLEDFront, 0, sizeof s.setLEDFront);
    memset(&s.setLEDBack, 0, sizeof s.setLEDBack);
    scanner->SetAnalogSet(set);
    EXPECT_EQ(0, memcmp(&before, &s, sizeof s));

    memset(&s.setLEDFront, 0, sizeof s.setLEDFront);
    s.setGain.FrontPara1 = 99;
    // StoreAnalogLEDs writes only the two LED sets, all seven words of each, and leaves the gain's
    // 99 alone.
    scanner->StoreAnalogLEDs(set);
    EXPECT_EQ(106, s.setLEDFront.YGWord) << "all seven words";
    EXPECT_EQ(99, s.setGain.FrontPara1) << "only the LED sets";
}

// Among the first six words of the working LED sets, MergeLEDWords copies only the non-zero ones
// into the stored sets. A zero word and the seventh word leave the stored value as it was.
TEST_F(AdjustTest, MergeTakesOnlyTheNonZeroColourWords)
{
    tagSETTING& s = scanner->m_Setting;
    s.setLEDFrontStored = {1, 2, 3, 4, 5, 6, 7};
    s.setLEDBackStored = {11, 12, 13, 14, 15, 16, 17};
    s.setLEDFront = {0, 0, 0, 0, 0, 0, 70};
    s.setLEDBack = {0, 500, 0, 0, 0, 0, 80};
    scanner->MergeLEDWords();
    const tagLEDSET front = {1, 2, 3, 4, 5, 6, 7}, back = {11, 500, 13, 14, 15, 16, 17};
    EXPECT_EQ(0, memcmp(&front, &s.setLEDFrontStored, sizeof front));
    EXPECT_EQ(0, memcmp(&back, &s.setLEDBackStored, sizeof back));
    s.setLEDFront = {21, 22, 23, 24, 25, 26, 27};
    scanner->MergeLEDWords();
    EXPECT_EQ(26, s.setLEDFrontStored.OppositeBlue);
    EXPECT_EQ(7, s.setLEDFrontStored.YGWord) << "the seventh word is not merged";
    s.bySensorMode = 32;
    // GetGainTarget follows the same mode rule as GainTargetFor: mode 32 gives 4000 and mode 16
    // gives 3685.
    EXPECT_EQ(4000, scanner->GetGainTarget());
    s.bySensorMode = 16;
    EXPECT_EQ(3685, scanner->GetGainTarget());
}

TEST_F(AdjustTest, CalibrationLineSetsTheReadUpAndRestoresTheColourOptions)
{
    tagSETTING& s = scanner->m_Setting;
    const BYTE options[6] = {1, 2, 3, 1, 2, 9};
    memcpy(s.byColorOption, options, 6);
    s.byFilter = 5;
    s.bWindowOption = 1;
    s.nScanCode = 254;
    CSumBuf line;
    // The calibration read sets duplex, 12 bits, 8 lines, full width, filter and window option
    // off, but keeps the caller's scan code. The colour options are returned to their earlier
    // values afterwards.
    scanner->ReadCalibrationLine(line);
    EXPECT_EQ(0, memcmp(options, s.byColorOption, 6));
    EXPECT_EQ(1, s.bDuplex);
    EXPECT_EQ(12, s.wBitsPerSample);
    EXPECT_EQ(8, s.nLines);
    EXPECT_EQ(scanner->GetMaxPixels(), s.nPixelsPerLine);
    EXPECT_EQ(0, s.byFilter);
    EXPECT_EQ(0, s.bWindowOption);
    EXPECT_EQ(254, s.nScanCode) << "the caller's scan code";
    EXPECT_EQ(2 * 3 * s.nPixelsPerLine, line.GetSize()) << "both sides, all planes";
    // The read itself went out with the options off.
    std::vector<ScannerCommand> modes;
    for (const ScannerCommand& c : Commands())
        if (c.Opcode() == 0xD6 && DataOut(c).size() > 14 && DataOut(c)[4] == 0x36)
            modes.push_back(c);
    ASSERT_FALSE(modes.empty());
    for (const ScannerCommand& c : modes)
        for (int i = 11; i < 15; ++i)
            EXPECT_EQ(0, DataOut(c)[i]) << i;

    // A device error on the way: the options are back all the same.
    emu.InjectSense(0x1B, SENSE_NOT_READY, 1);
    // CatchCmdError hands back the thrown CCmdError as an owned pointer, and null means nothing
    // was thrown.
    std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->ReadCalibrationLine(line); });
    ASSERT_NE(nullptr, e.get());
    EXPECT_TRUE(e->IsSense(SENSE_NOT_READY));
    EXPECT_EQ(0, memcmp(options, s.byColorOption, 6));

    // Six reads settle the sensor: the last counts, with scan code 255.
    emu.ClearLog();
    // The settling read sends six scans, each with window bytes FF FF, and leaves the scan code at
    // 255.
    scanner->ReadSettledLine(line);
    std::vector<std::vector<BYTE>> scans = ScanWindows();
    ASSERT_EQ(6u, scans.size());
    for (const std::vector<BYTE>& w : scans)
        EXPECT_EQ(Bytes({0xFF, 0xFF}), w);
    EXPECT_EQ(255, s.nScanCode);
}

TEST_F(AdjustTest, PrepareSetsTheAdjustmentRead)
{
    tagSETTING& s = scanner->m_Setting;
    struct Case {
        BYTE sensorMode;
        int duplex;
    } cases[] = {{16, 1}, {32, 0}};
    for (const Case& c : cases) {
        s.bySensorMode = c.sensorMode;
        // Each case starts duplex at the opposite value, so the check below proves that
        // PrepareAdjustScan wrote it: mode 16 gives 1 and mode 32 gives 0.
        s.bDuplex = 1 - c.duplex;
        s.byFilter = 3;
        s.bWindowOption = 1;
        PrepareAdjustScan(*scanner);
        EXPECT_EQ(c.duplex, s.bDuplex);
        EXPECT_EQ(12, s.wBitsPerSample);
        EXPECT_EQ(8, s.nLines);
        EXPECT_EQ(0, s.byFilter);
        EXPECT_EQ(0, s.bWindowOption);
        // The bytes per line must follow from the pixel count that PrepareAdjustScan set.
        EXPECT_EQ(scanner->GetBytesPerLine(s.nPixelsPerLine), s.nBytesPerLine);
    }
}

namespace {

// A scanner whose device failures come out as a memory failure, as any
// failure other than a device error would.
class CFailingWithoutCmdError : public CScannerParvane {
public:
    // When unarmed, the base translation runs. When armed, the override takes ownership of e,
    // deletes it and throws std::bad_alloc, so the read ends with an exception other than a device
    // error.
    [[noreturn]] void TranslateHardwareError(CCmdError* e) override
    {
        if (!m_bArmed)
            CScannerParvane::TranslateHardwareError(e);
        delete e;
        throw std::bad_alloc();
    }
    // Starting unarmed lets Probe and the settings load report device errors the usual way; the
    // test arms the scanner only around the one failing read.
    bool m_bArmed = false;
};

} // namespace

TEST_F(AdjustTest, CalibrationLineRestoresTheColourOptionsWhateverEndsTheRead)
{
    scanner->UnloadDevice();
    CFailingWithoutCmdError* failing = new CFailingWithoutCmdError;
    // The fixture's scanner takes ownership, and failing stays as a plain alias for arming and
    // disarming.
    scanner.reset(failing);
    // The new scanner has to be probed and have its settings reloaded, repeating the fixture's
    // set-up for it.
    ASSERT_TRUE(Probe());
    scanner->m_Settings.Load("Scanner");
    SetMode(300, true);
    tagSETTING& s = scanner->m_Setting;
    const BYTE options[6] = {3, 2, 1, 3, 2, 7};
    memcpy(s.byColorOption, options, 6);
    emu.InjectSense(0x1B, SENSE_NOT_READY, 1);
    failing->m_bArmed = true;
    CSumBuf line;
    EXPECT_THROW(scanner->ReadCalibrationLine(line), std::bad_alloc);
    failing->m_bArmed = false;
    EXPECT_EQ(0, memcmp(options, s.byColorOption, 6));
    // And the next read goes out with them off again, then restores them.
    emu.ClearLog();
    scanner->ReadCalibrationLine(line);
    EXPECT_EQ(0, memcmp(options, s.byColorOption, 6));
    // The read after the failure still reaches the device and restores the options again.
    EXPECT_FALSE(ScanWindows().empty());
}

TEST_F(AdjustTest, ProgressTextsArriveTranslated)
{
    const char table[] = "1033=English\r\n1031=German\r\n\r\nEnglish=Offset Adjustment ...\r\n"
                         "German=Offset-Abgleich ...\r\n\r\nEnglish=Gain Adjustment...\r\nGerman=Verstaerkung...\r\n";
    // The table is stored as little-endian UTF-16: a byte-order mark, then each ASCII byte widened
    // with a zero high byte.
    std::string bytes = "\xFF\xFE";
    for (const char* p = table; *p; ++p) {
        bytes += *p;
        bytes += '\0';
    }
    GetLocText().Clear();
    ASSERT_TRUE(GetLocText().LoadFromMemory(bytes.data(), bytes.size()));
    SetCurrentLanguage(1031);
    // The test drains earlier progress messages so that only the three below are counted. The
    // caller owns each message it takes, so each one is deleted.
    while (CMessage* m = scanner->PeekProgress())
        delete m;
    scanner->OffsetAdjustmentStep();
    PostTranslatedProgress(*scanner, "Gain Adjustment...");
    PostTranslatedProgress(*scanner, "Not in the table");
    std::vector<CString> texts;
    while (CMessage* m = scanner->PeekProgress()) {
        std::unique_ptr<CMessage> owned(m);
        CMessageString* text = dynamic_cast<CMessageString*>(m);
        ASSERT_NE(nullptr, text);
        EXPECT_EQ(56, text->GetCode());
        texts.push_back(*text);
    }
    // The shared table is cleared before the asserts, so a failure does not leave German loaded
    // for later tests.
    GetLocText().Clear();
    ASSERT_EQ(3u, texts.size());
    EXPECT_STREQ("Offset-Abgleich ...", texts[0]);
    EXPECT_STREQ("Verstaerkung...", texts[1]);
    EXPECT_STREQ("Not in the table", texts[2]);
}

TEST_F(AdjustTest, LogAnalogSetAndDumpSettingLines)
{
    tagSETTING& s = scanner->m_Setting;
    SetKnownAnalogSet();
    std::vector<std::string> lines = LoggedLines([&] {
        scanner->LogAnalogSet("GainAdjustment");
        scanner->LogAnalogSet(nullptr);
        scanner->DumpSetting(s);
    });
    const std::vector<std::string> expected = {
        "\tGainAdjustment result------------------->",
        "\t\tGain Front : 1, Back 2",
        "\t\tOffset Front : 11, Back 12",
        "\t\tLED Front : (100, 101, 102), Back : (200, 201, 202)",
        "\tGainAdjustment result <-------------------",
        "\t??? result------------------->",
        "\t\tGain Front : 1, Back 2",
        "\t\tOffset Front : 11, Back 12",
        "\t\tLED Front : (100, 101, 102), Back : (200, 201, 202)",
        "\t??? result <-------------------",
        "pSetting->setGain.FrontAndFBRed : 1",
        "pSetting->setGain.FBGreenGrayOdd : 3",
        "pSetting->setGain.FrontPara1 : 4",
        "pSetting->setGain.FrontPara2 : 5",
        "pSetting->setGain.FrontPara3 : 6",
        "pSetting->setOffset.FrontAndFBRed : 11",
        "pSetting->setOffset.FBGreenGrayOdd : 13",
        "pSetting->setOffset.FrontPara1 : 14",
        "pSetting->setOffset.FrontPara2 : 15",
        "pSetting->setOffset.FrontPara3 : 16",
        "pSetting->setGain.BackPara1 : 7",
        "pSetting->setGain.BackPara2 : 8",
        "pSetting->setGain.BackPara3 : 9",
        "pSetting->setLEDFront.Red : 100",
        "pSetting->setLEDFront.Green : 101",
        "pSetting->setLEDFront.Blue : 102",
        "pSetting->setLEDFront.OppositeRed : 103",
        "pSetting->setLEDFront.OppositeGreen : 104",
        "pSetting->setLEDFront.OppositeBlue : 105",
        "pSetting->setGain.BackAndFBBlueGrayEven : 2",
        "pSetting->setOffset.BackAndFBBlueGrayEven : 12",
        "pSetting->setLEDBack.Red : 200",
        "pSetting->setLEDBack.Green : 201",
        "pSetting->setLEDBack.Blue : 202",
        "pSetting->setLEDBack.OppositeRed : 203",
        "pSetting->setLEDBack.OppositeGreen : 204",
        "pSetting->setLEDBack.OppositeBlue : 205",
    };
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(expected, std::vector<std::string>(lines.begin(), lines.begin() + (std::ptrdiff_t)expected.size()));
}

// The tests delete and create this key under HKEY_CURRENT_USER.
const char kDriverKey[] = "Software\\Tarvo Electronics Inc.\\OvnLumbra\\OvnLmb\\General";

// Returns true only if the key opens for reading, and closes the handle at once.
bool DriverKeyExists()
{
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kDriverKey, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

TEST_F(AdjustTest, DriverAnalogSetIsReadAndItsKeyNeverCreated)
{
    RegDeleteKeyA(HKEY_CURRENT_USER, kDriverKey);
    ASSERT_FALSE(DriverKeyExists());
    tagSETTING& s = scanner->m_Setting;
    // Filling with 7 shows whether LoadDriverAnalogSet wrote a field, because the expected values
    // are 0 or the registry values.
    memset(&s.setGain, 7, sizeof s.setGain);
    memset(&s.setOffset, 7, sizeof s.setOffset);
    s.setLEDFront = {7, 7, 7, 7, 7, 7, 7};
    scanner->LoadDriverAnalogSet();
    // With the key absent, every value LoadDriverAnalogSet reads comes out 0. The seventh LED word
    // keeps its 7.
    EXPECT_FALSE(DriverKeyExists()) << "the driver's key is not ours to create";
    EXPECT_EQ(0, s.setGain.FrontAndFBRed) << "a value that cannot be read is 0";
    EXPECT_EQ(0, s.setOffset.BackPara3);
    EXPECT_EQ(0, s.setLEDFront.OppositeBlue);
    EXPECT_EQ(7, s.setLEDFront.YGWord);

    HKEY h = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kDriverKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &h, nullptr));
    const struct {
        const char* name;
        DWORD value;
    } values[] = {
        {"FeederGain.Front", 0x123},  // truncated to the byte
        {"FeederOffset.Front", 20},
        {"FeederGain.Back", 30},
        {"FeederOffset.Back", 40},
        {"FeederColorLight.Front.Red", 1000},
        {"FeederColorLight.Front.Green", 1100},
        {"FeederColorLight.Front.Blue", 0x12345},
        {"FeederColorLight.Back.Red", 2000},
        {"FeederColorLight.Back.Green", 2100},
    };
    for (const auto& v : values)
        RegSetValueExA(h, v.name, 0, REG_DWORD, (const BYTE*)&v.value, sizeof v.value);
    RegCloseKey(h);
    scanner->LoadDriverAnalogSet();
    // The key is deleted before the checks, so a failing check leaves no key behind.
    RegDeleteKeyA(HKEY_CURRENT_USER, kDriverKey);
    // Each DWORD is cut to the field width: 0x123 becomes 0x23 for a gain byte and 0x12345 becomes
    // 0x2345 for an LED word. The front value fills the front and shared-red and green words, and
    // the back value fills the others.
    const tagAFESET gain = {0x23, 30, 0x23, 0x23, 0x23, 0x23, 30, 30, 30};
    const tagAFESET offset = {20, 40, 20, 20, 20, 20, 40, 40, 40};
    EXPECT_EQ(0, memcmp(&gain, &s.setGain, sizeof gain));
    EXPECT_EQ(0, memcmp(&offset, &s.setOffset, sizeof offset));
    // The red, green and blue values are repeated into the opposite words. The missing back blue
    // comes out 0, and the seventh word is left as it was.
    const tagLEDSET front = {1000, 1100, 0x2345, 1000, 1100, 0x2345, 7};
    const tagLEDSET back = {2000, 2100, 0, 2000, 2100, 0, s.setLEDBack.YGWord};
    EXPECT_EQ(0, memcmp(&front, &s.setLEDFront, sizeof front));
    EXPECT_EQ(0, memcmp(&back, &s.setLEDBack, sizeof back));
}

} // namespace

namespace {

// A 12-bit read of a sheet: the light model over the sheet's shades.
TEST_F(AdjustTest, TwelveBitSheetReadsFollowTheSheetThroughTheFrontEnd)
{
    // Noise is switched off so the pixel comparisons below are repeatable.
    emu.SetImagingNoise(FALSE);
    tagSETTING& s = scanner->m_Setting;
    SetMode(300, false);
    s.bDuplex = 0;
    s.wBitsPerSample = 12;
    s.nScanCode = 0;
    scanner->SetPixelsPerLine(320);
    s.nLines = 64;
    s.setGain = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    s.setOffset = {0, 0, 0, 20, 20, 20, 20, 20, 20};
    s.setLEDFront = {600, 600, 600, 0, 0, 0, 0};
    s.setLEDBack = s.setLEDFront;

    EmuSheet doc = {EMU_SHEET_DOCUMENT, 0};
    ASSERT_TRUE(emu.SetSheets(&doc, 1));
    CSumBuf line;
    // A single-sided 12-bit read averages down to one 320-pixel line.
    scanner->ReadAveragedImage(line, TRUE, 0);
    ASSERT_EQ(320, line.GetSize());
    // A ramp across the page between dark margins (whichever way the line runs).
    const UINT lo = std::min(line[40], line[280]), hi = std::max(line[40], line[280]);
    EXPECT_GT(hi, lo + 300);
    EXPECT_GT(line[160], lo);
    EXPECT_LT(line[160], hi);
    EXPECT_LT(line[5], lo);
    EXPECT_LT(line[314], lo);
    EXPECT_GT(line[5], 20u * 3) << "dark level and offset";

    // Brighter LEDs, a higher level; the offset adds to every sample.
    const UINT dim = line[160];
    // Doubling the front LEDs from 600 to 1200 must raise the middle pixel by more than 500.
    s.setLEDFront = {1200, 1200, 1200, 0, 0, 0, 0};
    ASSERT_TRUE(emu.SetSheets(&doc, 1));
    scanner->ReadAveragedImage(line, TRUE, 0);
    EXPECT_GT(line[160], dim + 500);
}

} // namespace

// Exposure percent scales only the named window's samples, capped at 4095, so 150 gives fe[i] ×
// 150 / 100. Windows FF and 00 are refused.
TEST_F(AdjustTest, AnOverexposedWindowReadsBrighterUpToFullScaleAndOnlyItself)
{
    emu.SetImagingNoise(FALSE);
    tagSETTING& s = scanner->m_Setting;
    // Window FE (scan code 254) and window FD (the adjustment line).
    auto read = [&](bool calibration) {
        CSumBuf line;
        if (calibration) {
            // Per the comment above, scan code 254 selects window FE for the calibration read,
            // while the adjustment line reads window FD.
            s.nScanCode = 254;
            scanner->ReadCalibrationLine(line);
        } else {
            scanner->ReadAdjustScanLine(line);
        }
        return line;
    };
    const CSumBuf fe = read(true), fd = read(false);
    ASSERT_TRUE(SetEmuWindowExposure(0xFE, 150));
    const CSumBuf brightFe = read(true), sameFd = read(false);
    ASSERT_EQ(fe.GetSize(), brightFe.GetSize());
    // Every 97th pixel is sampled across the whole line.
    for (int i = 0; i < fe.GetSize(); i += 97)
        EXPECT_EQ(std::min<UINT>(4095, fe[i] * 150 / 100), brightFe[i]) << i;
    for (int i = 0; i < fd.GetSize(); i += 97)
        EXPECT_EQ(fd[i], sameFd[i]) << i;
    ASSERT_TRUE(SetEmuWindowExposure(0xFD, 2000));
    // At 2000 percent, the brightest sample saturates at 4095.
    EXPECT_EQ(4095u, read(false).GetMax()) << "capped at full scale";
    EXPECT_FALSE(SetEmuWindowExposure(0xFF, 200));
    EXPECT_FALSE(SetEmuWindowExposure(0x00, 200));
}
