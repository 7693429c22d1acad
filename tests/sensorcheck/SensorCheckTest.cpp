// The connection check and the document sensor adjustment on the emulated
// scanner: sensor types found and recorded, dark sides and type mismatches
// reported, and the setting left as it was.
#include "PrivateTempFolder.h"
#include "SenseCodes.h"
#include "AdjustFixture.h"
#include "DocumentSensorAdjustment.h"
#include "SensorCheck.h"

#include <algorithm>
#include <string.h>

namespace {

// These are the texts of the thrown errors. The front and back lines written to the log are the
// same texts without the "\n ".
const char FrontError[] = "Front Image sensor connect check error.\n Please check connector and sensor glass.";
const char BackError[] = "Back Image sensor connect check error.\n Please check connector and sensor glass.";
const char MismatchError[] = "Image sensor Mismatch Error.Please check sensor type.";

class SensorCheckTest : public AdjustTest {
protected:
    // The check's error file has a fixed name in the temporary folder, which
    // the other cases, running side by side, write and delete too.
    PrivateTempFolder m_temp{"TxSensorCheck"};

    void SetUp() override
    {
        AdjustTest::SetUp();
        // A fatal failure in the base setup leaves no scanner to prepare, so the rest is skipped.
        if (HasFatalFailure())
            return;
        // Recorded types the check can be seen to replace or keep.
        scanner->SetImageSensorTypes(5, 7);
        // The snapshot is taken after the types are recorded, so ExpectSettingUnchanged compares
        // against the setting as each check finds it.
        before = scanner->m_Setting;
        DeleteFileA(SensorCheckLogPath());
        emu.ClearLog();
    }

    void TearDown() override
    {
        // The emulated sensors go back to type 2 on both sides only when the emulator is still
        // loaded. The error file is deleted in either case.
        if (emu.Load()) {
            SetEmuSensorType(0, 2);
            SetEmuSensorType(1, 2);
        }
        DeleteFileA(SensorCheckLogPath());
        AdjustTest::TearDown();
    }

    std::pair<int, int> Types()
    {
        // Both values start at -1, so a side GetImageSensorTypes does not fill shows as -1.
        int f = -1, b = -1;
        scanner->GetImageSensorTypes(f, b);
        return {f, b};
    }

    void ExpectSettingUnchanged()
    {
        // The whole struct is compared byte for byte, padding included, so every field must come
        // back exactly.
        EXPECT_EQ(0, memcmp(&before, &scanner->m_Setting, sizeof before)) << "the setting comes back";
    }

    // Runs the check while capturing its log lines and any CCmdError it throws. It returns the
    // error's text, or an empty string when nothing was thrown.
    std::string Check(std::vector<std::string>* pLines = nullptr)
    {
        std::unique_ptr<CCmdError> e;
        std::vector<std::string> lines =
            LoggedLines([&] { e = CatchCmdError([&] { scanner->CheckSensorConnected(); }); });
        if (pLines)
            *pLines = lines;
        return e ? std::string((const char*)e->GetText()) : std::string();
    }

    tagSETTING before;
};

TEST_F(SensorCheckTest, GoodUnitPassesAndRecordsTypeTwoOnBothSides)
{
    std::vector<std::string> lines;
    EXPECT_EQ("", Check(&lines));
    EXPECT_EQ(std::make_pair(2, 2), Types());
    ExpectSettingUnchanged();
    // The type pass (gray, 600 dpi, all six LEDs), then the back and the
    // front pass in colour at 300 dpi.
    std::vector<std::vector<BYTE>> scans = ScanWindows();
    EXPECT_EQ(3u, scans.size());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("CheckSensorConnected start", lines.front());
    // The compare level is logged once for each of the three scans counted above.
    EXPECT_EQ(3, std::count(lines.begin(), lines.end(), std::string("Compare level : 300")));
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "CheckSensorConnected end."));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(SensorCheckLogPath())) << "no error file on success";
}

TEST_F(SensorCheckTest, DetectedTypesPerSideAreWrittenOrAMismatchKeepsTheOldOnes)
{
    struct Case {
        int front;
        int back;
        const char* error;
        std::pair<int, int> recorded;
    } cases[] = {
        {0, 0, "", {0, 0}},
        {2, 2, "", {2, 2}},
        {0, 2, MismatchError, {5, 7}},
        {2, 0, MismatchError, {5, 7}},
    };
    // A type pair of 0/0 or 2/2 is recorded as found. A mixed pair fails with the mismatch text,
    // keeps the 5/7 recorded in setup, and ends after the first scan.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "front type " << c.front << ", back type " << c.back);
        // Resetting to 5/7 in every case keeps one case's recorded types from satisfying the next.
        scanner->SetImageSensorTypes(5, 7);
        ASSERT_TRUE(SetEmuSensorType(0, (DWORD)c.front));
        ASSERT_TRUE(SetEmuSensorType(1, (DWORD)c.back));
        std::vector<std::string> lines;
        EXPECT_EQ(c.error, Check(&lines));
        EXPECT_EQ(c.recorded, Types());
        ExpectSettingUnchanged();
        if (*c.error) {
            EXPECT_NE(lines.end(),
                      std::find(lines.begin(), lines.end(), "Image sensor Mismatch Error.Please check sensor type."));
            EXPECT_EQ(1u, ScanWindows().size()) << "the check stops at the type pass";
        }
        emu.ClearLog();
    }
}

TEST_F(SensorCheckTest, SideBelowTheLevelFailsWithItsTextAndTheErrorFile)
{
    struct Case {
        DWORD side;
        int level;
        const char* error;
    } cases[] = {
        {0, 0, FrontError}, {1, 0, BackError}, {0, 299, FrontError}, {1, 299, BackError}, {0, 300, ""}, {1, 300, ""},
    };
    // A side stuck at 0 has no lit edge pixel either: the type pass would
    // stop the check with a mismatch first.
    ASSERT_TRUE(emu.SetDeviceVersion(0, "MAIN", "1.06.000"));
    // Level 299 fails and 300 passes, so a side whose minimum falls below 300 is reported.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " at " << c.level);
        DeleteFileA(SensorCheckLogPath());
        ASSERT_TRUE(emu.SetSideStuck(c.side, c.level));
        std::vector<std::string> lines;
        const std::string error = Check(&lines);
        // The side is unstuck straight after the check, before any ASSERT below can leave the case
        // with the emulator still stuck.
        ASSERT_TRUE(emu.SetSideStuck(c.side, -1));
        EXPECT_EQ(c.error, error);
        ExpectSettingUnchanged();
        const DWORD attributes = GetFileAttributesA(SensorCheckLogPath());
        if (!*c.error) {
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, attributes);
            continue;
        }
        const char* logged = c.side == 0
                                 ? "Front Image sensor connect check error.Please check connector and sensor glass."
                                 : "Back Image sensor connect check error.Please check connector and sensor glass.";
        EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), logged));
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
        std::ifstream in(SensorCheckLogPath(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string all = text.str();
        // Every line ends CR LF: as many lines as CR LF pairs.
        const size_t lineCount = std::count(all.begin(), all.end(), '\n');
        EXPECT_EQ(lineCount, (size_t)std::count(all.begin(), all.end(), '\r'));
        ASSERT_GE(all.size(), 2u);
        EXPECT_EQ("\r\n", all.substr(all.size() - 2));
        // First line: the stuck side's minimum and the level.
        int front = -1, back = -1, level = -1;
        // The first line holds three numbers: the front minimum, the back minimum, and the compare
        // level.
        ASSERT_EQ(3, sscanf(all.c_str(), "%d, %d, %d\r\n", &front, &back, &level));
        EXPECT_EQ(c.level, c.side == 0 ? front : back);
        EXPECT_EQ(300, level);
        // One line per pixel of a side at 300 dpi: the half of a plane.
        std::istringstream rows(all);
        std::string row;
        std::getline(rows, row);
        size_t dataRows = 0;
        // Each data row holds six values, the front side's three planes and then the back side's
        // three. Only the stuck side's three columns are held to the level.
        while (std::getline(rows, row)) {
            int v[6];
            ASSERT_EQ(6, sscanf(row.c_str(), "%d, %d, %d, %d, %d, %d\r", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]))
                << row;
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(c.level, v[c.side == 0 ? k : 3 + k]);
            ++dataRows;
        }
        // SetDpi changes the setting, so it is put back from the snapshot before the checks in
        // later cases.
        scanner->SetDpi(300);
        const int pixels = scanner->GetMaxPixels();
        scanner->m_Setting = before;
        EXPECT_LT(100, pixels);
        EXPECT_EQ((size_t)pixels, dataRows);
    }
}

// Version 1.06.999, version 1.07.000, or no version at all each skip the type pass. The check then
// runs two scans, passes even with mismatched emulated types, and keeps the recorded 5/7.
TEST_F(SensorCheckTest, OldOrUnreadableFirmwareSkipsTheTypePass)
{
    struct Case {
        const char* name;
        const char* version;
    } cases[] = {{"MAIN", "1.06.999"}, {"MAIN", "1.07.000"}, {nullptr, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "no version");
        ASSERT_TRUE(emu.SetDeviceVersion(0, c.name, c.version));
        // Even a mismatched pair passes: the types are not looked at.
        ASSERT_TRUE(SetEmuSensorType(0, 0));
        emu.ClearLog();
        EXPECT_EQ("", Check());
        EXPECT_EQ(std::make_pair(5, 7), Types());
        EXPECT_EQ(2u, ScanWindows().size());
        ExpectSettingUnchanged();
    }
}

TEST_F(SensorCheckTest, DeviceErrorAfterTheTypesWereSetPutsThemBack)
{
    // Opcode 0x1B (SCAN) is made to fail with a cover-open sense, which arrives as sense key 3.
    // The types set for the check must then be back at 5/7.
    emu.InjectSense(0x1B, SENSE_COVER_OPEN, 1);
    std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->CheckSensorConnected(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(3, e->GetSenseKey());
    EXPECT_EQ(std::make_pair(5, 7), Types());
    ExpectSettingUnchanged();
}

TEST_F(SensorCheckTest, ModeThirtyTwoSettingIsReplacedForTheCheckAndComesBack)
{
    // Mode 32 is set together with simplex, and the snapshot is taken again so that exactly this
    // setting must come back after the check.
    scanner->m_Setting.bySensorMode = 32;
    scanner->m_Setting.bDuplex = 0;
    before = scanner->m_Setting;
    EXPECT_EQ("", Check());
    ExpectSettingUnchanged();
}

class DocumentSensorTest : public AdjustTest {
protected:
    void TearDown() override
    {
        if (emu.Load())
            emu.SetAdSequence(nullptr, 0);
        AdjustTest::TearDown();
    }
    // Builds one 16-byte A/D record per reading, with the reading in byte 2 and fixed bytes around
    // it. A value above 255 would be cut to a byte.
    void PlanByteTwo(const std::vector<int>& values)
    {
        std::vector<BYTE> all;
        for (int v : values) {
            BYTE r[16] = {0x11, 0x22, (BYTE)v, 0x33};
            all.insert(all.end(), r, r + 16);
        }
        ASSERT_TRUE(emu.SetAdSequence(all.data(), (DWORD)values.size()));
    }
    // Reads the stored level as a big-endian pair of bytes, or returns -1 when the item is not two
    // bytes long.
    int StoredLevel()
    {
        std::vector<BYTE> v = emu.VendorItem("feedSensorLevel");
        return v.size() == 2 ? v[0] << 8 | v[1] : -1;
    }
};

// The level is the mean times 1.1, rounded up, while the logged initial value is cut down. A sum
// of 1001 gives a mean of 100.1, so the level is 111 and the logged value 110. Readings 1 to 10
// give 5.5, so 6.05 becomes a level of 7 and a logged 6. All 255s give 280.5, so a level of 281
// and a logged 280.
TEST_F(DocumentSensorTest, SendsElevenTenthsOfTheMeanOfTenReadingsRoundedUp)
{
    struct Case {
        std::vector<int> readings;
        int level;
        const char* initial;
    } cases[] = {
        {{100, 100, 100, 100, 100, 100, 100, 100, 100, 100}, 110, " Set Initial Data----->\t110"},
        {{100, 100, 100, 100, 100, 100, 100, 100, 100, 101}, 111, " Set Initial Data----->\t110"},
        {{255, 255, 255, 255, 255, 255, 255, 255, 255, 255}, 281, " Set Initial Data----->\t280"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, " Set Initial Data----->\t0"},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 7, " Set Initial Data----->\t6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        PlanByteTwo(c.readings);
        emu.ClearLog();
        std::string all;
        std::vector<std::string> lines;
        ASSERT_EQ(nullptr, CatchCmdError([&] { lines = LoggedLines([&] { scanner->AdjustDocumentSensor(); }, &all); }));
        EXPECT_EQ(c.level, StoredLevel());
        size_t reads = 0;
        for (const ScannerCommand& cmd : Commands())
            reads += cmd.Opcode() == 0xFF && cmd.entry.cdb[2] == 0x55;
        EXPECT_EQ(10u, reads) << "ten A/D reads";
        // Capping the count at 13 makes this assert that there are at least 13 lines, whatever
        // follows them.
        ASSERT_EQ(13u, lines.size() > 13 ? 13u : lines.size()) << all;
        EXPECT_EQ("Reference AD Data ----->", lines[0]);
        EXPECT_EQ("Document Sensor Adjustment.", lines[1]) << "the progress text reaches the log";
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ("\t\t\t\t" + std::to_string(i + 1) + "\t\t" + std::to_string(c.readings[i]), lines[2 + i]);
        EXPECT_EQ(c.initial, lines[12]);
    }
}

TEST_F(DocumentSensorTest, DeviceErrorGoesToTheCallerAndNothingIsSet)
{
    // The planned reading is never used, because the first A/D read fails. The stored level read
    // here must be the one still there afterwards.
    PlanByteTwo({100});
    const int stored = StoredLevel();
    emu.InjectSense(EMU_VENDOR_COMMAND(0x55), 3, 0x80, 0x01, 1);
    std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->AdjustDocumentSensor(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(3, e->GetSenseKey());
    EXPECT_EQ(stored, StoredLevel());
}

} // namespace
