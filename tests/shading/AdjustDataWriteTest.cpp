// The adjust data file written into the emulated flash, sector by sector.
#include "FlashFixture.h"

#include <fstream>

namespace {

const DWORD DataAddress = 0x10080000;
const DWORD Sector = 0x10000;

class AdjustDataWrite : public FlashTest {
protected:
    void SetUp() override
    {
        FlashTest::SetUp();
        if (HasFatalFailure())
            return;
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_path = std::string(dir) + "adjdata-" + info->name() + "-" + std::to_string(GetCurrentProcessId()) + ".bin";
    }
    void TearDown() override
    {
        DeleteFileA(m_path.c_str());
        FlashTest::TearDown();
    }

    void WriteFile(const std::vector<BYTE>& bytes)
    {
        std::ofstream out(m_path.c_str(), std::ios::binary | std::ios::trunc);
        out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
    }

    std::unique_ptr<CCmdError> Run(const char* path = nullptr)
    {
        emu.ClearLog();
        return CatchCmdError([&] { scanner->WriteAdjustDataToScanner(path ? path : m_path.c_str()); });
    }

    static std::string Text(const std::unique_ptr<CCmdError>& e)
    {
        return e ? std::string((const char*)e->GetText()) : std::string("(no error)");
    }

    // The flash blocks sent, as "E <address>", "W <address> <length>",
    // "R <address> <length>".
    std::vector<std::string> FlashBlocks() const
    {
        std::vector<std::string> out;
        for (const ScannerCommand& c : Commands()) {
            const BYTE* b = c.entry.cdb;
            const DWORD address = (DWORD)b[2] << 24 | (DWORD)b[3] << 16 | (DWORD)b[4] << 8 | b[5];
            const DWORD length = (DWORD)b[6] << 16 | (DWORD)b[7] << 8 | b[8];
            char text[64];
            if (b[0] == 0x2C)
                wsprintfA(text, "E %08X", address);
            else if (b[0] == 0x2D || b[0] == 0x2E)
                wsprintfA(text, "%c %08X %X", b[0] == 0x2D ? 'W' : 'R', address, length);
            else
                continue;
            out.push_back(text);
        }
        return out;
    }

    // The blocks expected for whole sectors [first, last) and bytes bytes.
    static std::vector<std::string> ExpectedBlocks(DWORD bytes, int sectors)
    {
        std::vector<std::string> out;
        for (int s = 0; s < sectors; ++s) {
            const DWORD start = DataAddress + s * Sector;
            const DWORD n = bytes - s * Sector < Sector ? bytes - s * Sector : Sector;
            char text[64];
            wsprintfA(text, "E %08X", start);
            out.push_back(text);
            for (const char kind : {'W', 'R'})
                for (DWORD at = 0; at < n; at += 0x400) {
                    wsprintfA(text, "%c %08X %X", kind, start + at, n - at < 0x400 ? n - at : 0x400);
                    out.push_back(text);
                }
        }
        return out;
    }

    std::string m_path;
};

TEST_F(AdjustDataWrite, FromMainFirmwareChangesToBootTouchesAndWritesEachSector)
{
    emu.SetRestartTime(0);
    const std::vector<BYTE> data = Pattern(0x80000, 3);
    WriteFile(data);
    SetFlash(DataAddress + 0x80000, {0x5A});
    TakeProgress();
    std::unique_ptr<CCmdError> e = Run();
    ASSERT_EQ(nullptr, e.get()) << Text(e);

    const std::vector<ScannerCommand> commands = Commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(Bytes({0xFF, 0, 0x66, 0, 0, 0, 0, 0, 0, 0}), commands[0].Cdb());
    size_t tur = 0;
    while (tur < commands.size() && commands[tur].Opcode() != 0x00)
        ++tur;
    ASSERT_LT(tur, commands.size()) << "touch";
    for (size_t i = 0; i < tur; ++i)
        EXPECT_NE(0x2C, commands[i].Opcode());
    EXPECT_EQ(ExpectedBlocks(0x80000, 8), FlashBlocks());
    EXPECT_EQ(data, Flash(DataAddress, 0x80000));
    EXPECT_EQ(std::vector<BYTE>{0x5A}, Flash(DataAddress + 0x80000, 1)) << "the area ends at 0x10100000";

    const std::vector<std::string> progress = TakeProgress();
    const std::vector<std::string> steps = {"Change Boot Mode...", "Touch Scanner...", "Write Flash ...",
                                            "Read Flash ...", "Compare data..."};
    size_t at = 0;
    for (const std::string& text : progress)
        if (at < steps.size() && text == steps[at])
            ++at;
    EXPECT_EQ(steps.size(), at);

    // The tool knows the scanner runs its boot program: a second write
    // sends no switch (which would take it back to the main firmware).
    EXPECT_EQ(1, scanner->m_bBootMode);
    e = Run();
    ASSERT_EQ(nullptr, e.get()) << Text(e);
    EXPECT_EQ(0u, CountOpcode(0xFF)) << "no second switch";
    EXPECT_EQ(ExpectedBlocks(0x80000, 8), FlashBlocks());
}

TEST_F(AdjustDataWrite, InBootModeALongFileIsCutAndAShortOneEndsMidSector)
{
    BootProgram();
    std::vector<BYTE> data = Pattern(0x80001, 5);
    data.back() = 0x00;
    WriteFile(data);
    std::unique_ptr<CCmdError> e = Run();
    ASSERT_EQ(nullptr, e.get()) << Text(e);
    EXPECT_EQ(0u, CountOpcode(0xFF) ) << "no boot mode change";
    EXPECT_EQ(std::vector<BYTE>(data.begin(), data.end() - 1), Flash(DataAddress, 0x80000));
    EXPECT_EQ(std::vector<BYTE>{0xFF}, Flash(DataAddress + 0x80000, 1)) << "the 0x80001st byte";

    const std::vector<BYTE> shortData = Pattern(0x10401, 9);
    WriteFile(shortData);
    e = Run();
    ASSERT_EQ(nullptr, e.get()) << Text(e);
    EXPECT_EQ(ExpectedBlocks(0x10401, 2), FlashBlocks());
    EXPECT_EQ(shortData, Flash(DataAddress, 0x10401));
    EXPECT_EQ(std::vector<BYTE>(0x10000 - 0x401, 0xFF), Flash(DataAddress + 0x10401, 0x10000 - 0x401))
        << "the rest of the second sector was erased";
}

TEST_F(AdjustDataWrite, AStuckBitStopsAtItsSector)
{
    BootProgram();
    const std::vector<BYTE> data(0x80000, 0x00);
    WriteFile(data);
    ASSERT_TRUE(emu.SetFlashStuckBits(DataAddress + 3 * Sector + 0x123, 0x10));
    std::unique_ptr<CCmdError> e = Run();
    emu.SetFlashStuckBits(0, 0);
    EXPECT_EQ("adjust data file doesn't correspond with read data", Text(e));
    EXPECT_EQ(ExpectedBlocks(4 * Sector, 4), FlashBlocks()) << "sector 11 is the last one written";
    EXPECT_EQ(std::vector<BYTE>(3 * Sector, 0x00), Flash(DataAddress, 3 * Sector));
    EXPECT_EQ(0x10, Flash(DataAddress + 3 * Sector + 0x123, 1)[0]);
    EXPECT_EQ(std::vector<BYTE>(4, 0xFF), Flash(DataAddress + 4 * Sector, 4)) << "sector 12 untouched";
    EXPECT_EQ(1, scanner->m_bBootMode);
}

TEST_F(AdjustDataWrite, FileFaultsEndBeforeAnyCommand)
{
    // From the main firmware: an empty or missing file must not leave the
    // scanner in its boot program.
    emu.SetRestartTime(0);
    WriteFile({});
    std::unique_ptr<CCmdError> e = Run();
    EXPECT_EQ("no memory", Text(e));
    EXPECT_TRUE(Commands().empty()) << "neither the switch nor the touch";
    EXPECT_EQ(0, scanner->m_bBootMode);

    const std::string missing = m_path + ".missing";
    e = Run(missing.c_str());
    ASSERT_NE(nullptr, e.get());
    EXPECT_NE("no memory", Text(e));
    EXPECT_FALSE(Text(e).empty());
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(0, scanner->m_bBootMode);

    BootProgram();
    e = Run();
    EXPECT_EQ("no memory", Text(e));
    EXPECT_TRUE(FlashBlocks().empty());
}

} // namespace
