// The shading capture and the sensor adjustment on the emulated sensors.
#include "PrivateTempFolder.h"
#include "ShadingFixture.h"

#include "ShadingAdjustment.h"

#include <fstream>

namespace {

// GetTempPathA returns the folder with a trailing backslash, so the name can simply be appended.
// With "" it returns the folder itself.
std::string TempPath(const char* name)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + name;
}

// The values of a text dump, one a line.
std::vector<long long> ReadDump(const std::string& path)
{
    std::ifstream in(path.c_str());
    std::vector<long long> out;
    long long v;
    while (in >> v)
        out.push_back(v);
    return out;
}

// A null error becomes "(no error)" for assertion messages.
std::string ErrorText(const std::unique_ptr<CCmdError>& e)
{
    return e ? std::string((const char*)e->GetText()) : std::string("(no error)");
}

TEST_F(ShadingTest, SensorAdjustmentPassesOnAGoodUnitAndWritesNoFlash)
{
    TakeProgress();
    std::string log;
    std::unique_ptr<CCmdError> e;
    LoggedLines([&] { e = CatchCmdError([&] { scanner->SensorAdjustment(); }); }, &log);
    ASSERT_EQ(nullptr, e.get()) << ErrorText(e) << "\n" << log;

    const std::vector<std::string> progress = TakeProgress();
    const std::vector<std::string> steps = {"Sensor Adjustment Start...", "LED Adjustment...",
                                            "Anapro Adjustment...", "Bit Adjustment..."};
    size_t at = 0;
    for (const std::string& text : progress)
        if (at < steps.size() && text == steps[at])
            ++at;
    EXPECT_EQ(steps.size(), at) << "the four steps in order";
    // Sensor adjustment must never erase (0x2C) or write (0x2D) flash.
    for (BYTE op : {0x2C, 0x2D})
        EXPECT_EQ(0u, CountOpcode(op)) << "flash opcode " << (int)op;

    const tagSETTING& s = scanner->m_Setting;
    const int size = scanner->m_WhiteLine.GetSize();
    ASSERT_GT(size, 0);
    EXPECT_EQ(size, scanner->m_BlackLine.GetSize());
    for (int i = 0; i < size; ++i) {
        ASSERT_GE(scanner->m_BlackLine[i], 1u) << i;
        ASSERT_GT(scanner->m_WhiteLine[i], 0u) << i;
        // A coefficient near 1.0 (256) means the white level reached the target.
        ASSERT_LT(scanner->m_WhiteLine[i], 1048064u / 100) << i;
    }
    // Every colour option up to and including COLOROPT_EMPHBACK must be left off.
    for (int i = 0; i <= COLOROPT_EMPHBACK; ++i)
        EXPECT_EQ(0, s.byColorOption[i]) << i;
}

TEST_F(ShadingTest, EachFaultySideGivesItsLevelError)
{
    // One full adjustment first, so each BitAdjustment below starts from an adjusted scanner.
    scanner->SensorAdjustment();
    const struct {
        const char* what;
        // A side stuck at 0 fails the black check, and a side without light fails the white check.
        // Setting -1 or FALSE undoes each fault.
        std::function<void()> fault;
        std::function<void()> repair;
        const char* text;
    } cases[] = {
        {"front disconnected", [&] { emu.SetSideStuck(0, 0); }, [&] { emu.SetSideStuck(0, -1); },
         "Black Level Error - Front"},
        {"back disconnected", [&] { emu.SetSideStuck(1, 0); }, [&] { emu.SetSideStuck(1, -1); },
         "Black Level Error - Back"},
        {"front without light", [&] { emu.SetSideWithoutLight(0, TRUE); }, [&] { emu.SetSideWithoutLight(0, FALSE); },
         "White Level Error - Front"},
        {"back without light", [&] { emu.SetSideWithoutLight(1, TRUE); }, [&] { emu.SetSideWithoutLight(1, FALSE); },
         "White Level Error - Back"},
    };
    for (bool colour : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (colour ? " colour" : " gray"));
            scanner->m_Setting.wImageType = colour ? 3 : 1;
            c.fault();
            // The fault is repaired before the assertion, so a failed expectation does not leave
            // it in place for the next case.
            std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->BitAdjustment(); });
            c.repair();
            EXPECT_EQ(std::string(c.text), ErrorText(e));
        }
        // After the four faults, a clean run must pass, showing that the repairs took effect.
        std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->BitAdjustment(); });
        EXPECT_EQ(nullptr, e.get()) << ErrorText(e);
    }
}

TEST_F(ShadingTest, CheckSwitchesAndIgnoredPixelsComeFromTheProfile)
{
    scanner->SensorAdjustment();
    // A disconnected front side passes with both checks off; its
    // coefficients stay 0.
    SetProfile("BlackDataLevelCheck", 0);
    SetProfile("WhiteDataLevelCheck", 0);
    ASSERT_TRUE(emu.SetSideStuck(0, 0));
    std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->BitAdjustment(); });
    emu.SetSideStuck(0, -1);
    ASSERT_EQ(nullptr, e.get()) << ErrorText(e);
    // A stuck side has a net white level of 0, and a zero net level gives coefficient 0.
    EXPECT_EQ(0u, scanner->m_WhiteLine[0]);
    EXPECT_EQ(0u, scanner->m_BlackLine[0]);

    SetProfile("BlackDataLevelCheck", 1);
    SetProfile("WhiteDataLevelCheck", 1);
    // A negative ignore count is read as 0, so every front pixel is compared.
    SetProfile("IgnorePixelsFront", -5);
    // A minimum one above the highest black value puts every pixel below the limit. The front is
    // reported because it is compared first.
    SetProfile("BlackDataLevelCheckMin", (int)scanner->m_BlackLine.GetMax() + 1);
    e = CatchCmdError([&] { scanner->BitAdjustment(); });
    EXPECT_EQ("Black Level Error - Front", ErrorText(e)) << "a negative count compares every pixel";
    EXPECT_EQ(0, ReadShadingLimits().nIgnoreFront);

    // Front pixels ignored all the way: only the back side is compared.
    SetProfile("IgnorePixelsFront", 100000);
    e = CatchCmdError([&] { scanner->BitAdjustment(); });
    EXPECT_EQ("Black Level Error - Back", ErrorText(e));
    SetProfile("IgnorePixelsBack", 100000);
    e = CatchCmdError([&] { scanner->BitAdjustment(); });
    EXPECT_EQ(nullptr, e.get()) << ErrorText(e);

    // The white check ignores the same pixels.
    SetProfile("BlackDataLevelCheck", 0);
    SetProfile("IgnorePixelsFront", 0);
    // With the maximum at 1, every white pixel is above it. The black check is off here, so only
    // the white check can fail.
    SetProfile("WhiteDataLevelCheckMax", 1);
    e = CatchCmdError([&] { scanner->BitAdjustment(); });
    EXPECT_EQ("White Level Error - Front", ErrorText(e));
    SetProfile("IgnorePixelsFront", 100000);
    e = CatchCmdError([&] { scanner->BitAdjustment(); });
    EXPECT_EQ(nullptr, e.get()) << ErrorText(e);
}


TEST_F(ShadingTest, DebugFileSwitchDumpsTheThreeLines)
{
    // Other tests write files of these names: a folder of its own.
    PrivateTempFolder folder("TxShadingDumps");
    // PrivateTempFolder redirects the temp path, and the dumps land in that folder.
    ASSERT_NE(std::string::npos, TempPath("").find("TxShadingDumps"));
    const char* names[] = {"Black.txt", "Shading.txt", "whiteR.txt"};
    // Stale files are deleted so that they cannot pass the checks below.
    for (const char* n : names)
        DeleteFileA(TempPath(n).c_str());
    scanner->SensorAdjustment();
    for (const char* n : names)
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(TempPath(n).c_str())) << n << ": switch off";

    scanner->m_bWriteLog = 1;
    std::vector<std::string> lines = LoggedLines([&] { scanner->BitAdjustment(); });
    scanner->m_bWriteLog = 0;
    for (const char* n : names) {
        const std::string line = "Dump Text " + TempPath(n);
        bool found = false;
        // Each dump must be announced in the log by its full path.
        for (const std::string& l : lines)
            found = found || l.find(line) != std::string::npos;
        EXPECT_TRUE(found) << line;
    }
    const std::vector<long long> black = ReadDump(TempPath("Black.txt"));
    const std::vector<long long> white = ReadDump(TempPath("Shading.txt"));
    const std::vector<long long> coef = ReadDump(TempPath("whiteR.txt"));
    const int size = scanner->m_WhiteLine.GetSize();
    ASSERT_EQ((size_t)size, black.size());
    ASSERT_EQ((size_t)size, white.size());
    ASSERT_EQ((size_t)size, coef.size());
    for (int i = 0; i < size; ++i) {
        // The net level is white minus black, or 0 when black is not below white. For example,
        // white 3000 and black 50 give net 2950 and coefficient 1048064 / 2950 = 355.
        const long long net = white[i] > black[i] ? white[i] - black[i] : 0;
        ASSERT_EQ(net ? 1048064 / net : 0, coef[i]) << i;
        // The coefficient dump matches m_WhiteLine and the black dump matches m_BlackLine, while
        // Shading.txt holds the white level before division.
        ASSERT_EQ((long long)scanner->m_WhiteLine[i], coef[i]) << i;
        ASSERT_EQ((long long)scanner->m_BlackLine[i], black[i]) << i;
    }
    // The dumps are CR LF text.
    std::ifstream in(TempPath("whiteR.txt").c_str(), std::ios::binary);
    std::string first;
    std::getline(in, first);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ('\r', first.back());
    for (const char* n : names)
        DeleteFileA(TempPath(n).c_str());
}

} // namespace
