// The adjust data file written into the emulated flash, sector by sector,
// its header last.
#include "FlashFixture.h"
#include "LightGuideData.h"

#include <string.h>

#include <fstream>

namespace {

// Start of the adjust data area in the emulated flash. It spans 0x80000 bytes, so it ends at
// 0x10080000 + 0x80000 = 0x10100000.
const DWORD DataAddress = 0x10080000;
// Each sector is erased as a unit, so eight of them cover the 0x80000-byte area. Counting sectors
// from 0x10000000 puts DataAddress in sector 8, which is why the stuck-bit test calls its fourth
// sector "sector 11".
const DWORD Sector = 0x10000;

// A light-guide table of `blocks` blocks of `dataBytes` each, its bytes
// from the seed: what Dokotai.dat holds.
std::vector<BYTE> Table(DWORD blocks, DWORD dataBytes, unsigned seed)
{
    // The whole buffer is filled from Pattern first, then the file header and each block head
    // overwrite their places. Only the block data keeps pattern bytes. The first header word
    // varies with the seed so that two tables differ. The second word stays zero, since
    // CountDokotaiTableBlocks rejects a nonzero one. The third word holds the block count.
    std::vector<BYTE> bytes = Pattern(sizeof(DokotaiFileHeader) + blocks * (sizeof(DokotaiBlockHead) + dataBytes), seed);
    DokotaiFileHeader header = {0x60000000u + seed, 0, blocks};
    memcpy(bytes.data(), &header, sizeof header);
    size_t at = sizeof header;
    for (DWORD b = 0; b < blocks; ++b) {
        DokotaiBlockHead head = {};
        head.wHeadLength = sizeof head;
        head.wSide = (WORD)(b % 2);
        head.dwDataBytes = dataBytes;
        memcpy(bytes.data() + at, &head, sizeof head);
        // This skips the head and its data, so the next head lands right after this block's data
        // bytes.
        at += sizeof head + dataBytes;
    }
    return bytes;
}

// Each test gets its own file in the temp folder, named from the test name and the process id, so
// runs in parallel processes do not share a file. TearDown deletes it.
class AdjustDataWrite : public FlashTest {
protected:
    void SetUp() override
    {
        FlashTest::SetUp();
        // If the base fixture failed fatally, the path is not built and the test body does not
        // run.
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

    // The file is truncated, so a shorter file written later fully replaces a longer one.
    void WriteFile(const std::vector<BYTE>& bytes)
    {
        std::ofstream out(m_path.c_str(), std::ios::binary | std::ios::trunc);
        out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
    }

    // The emulator log is cleared first, so Commands and FlashBlocks show only this call. A thrown
    // CCmdError is returned, and null means success.
    std::unique_ptr<CCmdError> Run(const char* path = nullptr)
    {
        emu.ClearLog();
        return CatchCmdError([&] { scanner->WriteAdjustDataToScanner(path ? path : m_path.c_str()); });
    }

    // A null error becomes "(no error)", so messages and text comparisons work either way.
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
            // The address is big-endian in CDB bytes 2..5 and the length is 24-bit big-endian in
            // bytes 6..8. For example, 10 08 00 00 gives 0x10080000.
            const DWORD address = (DWORD)b[2] << 24 | (DWORD)b[3] << 16 | (DWORD)b[4] << 8 | b[5];
            const DWORD length = (DWORD)b[6] << 16 | (DWORD)b[7] << 8 | b[8];
            char text[64];
            // 0x2C is erase, 0x2D is write and 0x2E is read. Every other opcode, such as the 0xFF
            // mode switch or the 0x00 touch, is left out of the list.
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

    // The blocks expected for the first `sectors` sectors of bytes bytes,
    // each erased, written and read back; then, for a whole write, the
    // 12-byte header written into its erased place and read back.
    static std::vector<std::string> ExpectedBlocks(DWORD bytes, int sectors, bool whole = true)
    {
        std::vector<std::string> out;
        for (int s = 0; s < sectors; ++s) {
            const DWORD start = DataAddress + s * Sector;
            // n is the number of bytes left in sector s, capped at one sector. For bytes =
            // 0x10401: sector 0 gives 0x10000, sector 1 gives 0x401, which is then written as
            // 0x400 plus 1.
            const DWORD n = bytes - s * Sector < Sector ? bytes - s * Sector : Sector;
            char text[64];
            wsprintfA(text, "E %08X", start);
            out.push_back(text);
            // Within a sector, all 0x400-byte writes come before all the read-backs.
            for (const char kind : {'W', 'R'})
                for (DWORD at = 0; at < n; at += 0x400) {
                    wsprintfA(text, "%c %08X %X", kind, start + at, n - at < 0x400 ? n - at : 0x400);
                    out.push_back(text);
                }
        }
        if (whole) {
            // The 12-byte header (length printed as C) is written and read back at the start of
            // the area, after every sector is done.
            out.push_back("W 10080000 C");
            out.push_back("R 10080000 C");
        }
        return out;
    }

    std::string m_path;
};

TEST_F(AdjustDataWrite, FromMainFirmwareChangesToBootTouchesAndWritesEachSector)
{
    emu.SetRestartTime(0);
    // Exactly 0x80000 bytes fill the eight sectors. The 0x5A marker just past the area must
    // survive the write.
    const std::vector<BYTE> data = Pattern(0x80000, 3);
    WriteFile(data);
    SetFlash(DataAddress + 0x80000, {0x5A});
    // Earlier progress messages are drained so that only this write's texts are checked later.
    TakeProgress();
    std::unique_ptr<CCmdError> e = Run();
    ASSERT_EQ(nullptr, e.get()) << Text(e);

    const std::vector<ScannerCommand> commands = Commands();
    ASSERT_GE(commands.size(), 2u);
    // The first command must be the switch to the boot program.
    EXPECT_EQ(Bytes({0xFF, 0, 0x66, 0, 0, 0, 0, 0, 0, 0}), commands[0].Cdb());
    size_t tur = 0;
    // Finds the first TEST UNIT READY (opcode 0x00). No erase may come before it.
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
    // The steps must appear in order, but other progress texts may sit between them.
    for (const std::string& text : progress)
        if (at < steps.size() && text == steps[at])
            ++at;
    EXPECT_EQ(steps.size(), at);

    // The tool knows the scanner runs its boot program: a second write
    // sends no switch (which would take it back to the main firmware).
    EXPECT_EQ(1, scanner->m_bBootMode);
    // With m_bBootMode set, this second write starts straight at the flash commands.
    e = Run();
    ASSERT_EQ(nullptr, e.get()) << Text(e);
    EXPECT_EQ(0u, CountOpcode(0xFF)) << "no second switch";
    EXPECT_EQ(ExpectedBlocks(0x80000, 8), FlashBlocks());
}

TEST_F(AdjustDataWrite, InBootModeALongFileIsCutAndAShortOneEndsMidSector)
{
    // The scanner already runs its boot program, so no 0xFF switch is expected.
    BootProgram();
    std::vector<BYTE> data = Pattern(0x80001, 5);
    // The 0x80001st byte is set to 0x00, unlike the 0xFF expected past the area. If it were
    // written, the check below would see it.
    data.back() = 0x00;
    WriteFile(data);
    std::unique_ptr<CCmdError> e = Run();
    ASSERT_EQ(nullptr, e.get()) << Text(e);
    EXPECT_EQ(0u, CountOpcode(0xFF) ) << "no boot mode change";
    EXPECT_EQ(std::vector<BYTE>(data.begin(), data.end() - 1), Flash(DataAddress, 0x80000));
    EXPECT_EQ(std::vector<BYTE>{0xFF}, Flash(DataAddress + 0x80000, 1)) << "the 0x80001st byte";

    // 0x10401 bytes need two sectors, the second holding only 0x401 bytes.
    const std::vector<BYTE> shortData = Pattern(0x10401, 9);
    WriteFile(shortData);
    e = Run();
    ASSERT_EQ(nullptr, e.get()) << Text(e);
    EXPECT_EQ(ExpectedBlocks(0x10401, 2), FlashBlocks());
    EXPECT_EQ(shortData, Flash(DataAddress, 0x10401));
    // The erase clears the whole second sector even though only 0x401 bytes of it are written.
    EXPECT_EQ(std::vector<BYTE>(0x10000 - 0x401, 0xFF), Flash(DataAddress + 0x10401, 0x10000 - 0x401))
        << "the rest of the second sector was erased";
}

TEST_F(AdjustDataWrite, AStuckBitStopsAtItsSector)
{
    BootProgram();
    // With all-zero data, the stuck bit 0x10 reads back as 0x10 and the compare fails.
    const std::vector<BYTE> data(0x80000, 0x00);
    WriteFile(data);
    // Sector 3 of the area, offset 0x123, is where the stuck bit sits.
    ASSERT_TRUE(emu.SetFlashStuckBits(DataAddress + 3 * Sector + 0x123, 0x10));
    std::unique_ptr<CCmdError> e = Run();
    // The fault is removed right after the write, so it does not carry into later runs.
    emu.SetFlashStuckBits(0, 0);
    EXPECT_EQ("adjust data file doesn't correspond with read data", Text(e));
    // The commands stop after sector 3's read-back: four sectors are listed and no header follows.
    EXPECT_EQ(ExpectedBlocks(4 * Sector, 4, false), FlashBlocks()) << "sector 11 is the last one written";
    // The header's place stays erased, while the data already written (bytes 12 up to 3 sectors)
    // is zero.
    EXPECT_EQ(std::vector<BYTE>(12, 0xFF), Flash(DataAddress, 12)) << "no header for a table cut short";
    EXPECT_EQ(std::vector<BYTE>(3 * Sector - 12, 0x00), Flash(DataAddress + 12, 3 * Sector - 12));
    EXPECT_EQ(0x10, Flash(DataAddress + 3 * Sector + 0x123, 1)[0]);
    EXPECT_EQ(std::vector<BYTE>(4, 0xFF), Flash(DataAddress + 4 * Sector, 4)) << "sector 12 untouched";
    EXPECT_EQ(1, scanner->m_bBootMode);
}

TEST_F(AdjustDataWrite, FileFaultsEndBeforeAnyCommand)
{
    // From the main firmware: an empty or missing file must not leave the
    // scanner in its boot program.
    emu.SetRestartTime(0);
    // An empty file fails with "no memory".
    WriteFile({});
    std::unique_ptr<CCmdError> e = Run();
    EXPECT_EQ("no memory", Text(e));
    // Neither the switch nor the touch is sent, so boot mode stays 0.
    EXPECT_TRUE(Commands().empty()) << "neither the switch nor the touch";
    EXPECT_EQ(0, scanner->m_bBootMode);

    const std::string missing = m_path + ".missing";
    // A missing file gives a different, non-empty error, and again no command is sent.
    e = Run(missing.c_str());
    ASSERT_NE(nullptr, e.get());
    EXPECT_NE("no memory", Text(e));
    EXPECT_FALSE(Text(e).empty());
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(0, scanner->m_bBootMode);

    // In the boot program too, the empty file stops the write before any flash block.
    BootProgram();
    e = Run();
    EXPECT_EQ("no memory", Text(e));
    EXPECT_TRUE(FlashBlocks().empty());
}

// The scanner leaves, or a flash command fails, anywhere in the write: the
// flash never holds a header that vouches for blocks, so the table it holds
// is no table (the old one included), and the next whole write gives the
// new one.
TEST_F(AdjustDataWrite, AWriteCutShortLeavesNoTable)
{
    // Twelve blocks of 0x3000 bytes make a table between two and three sectors long, as the
    // asserts below check.
    const std::vector<BYTE> before = Table(12, 0x3000, 1), table = Table(12, 0x3000, 2);
    ASSERT_EQ(12u, CountDokotaiTableBlocks(before.data(), before.size()));
    ASSERT_GT(table.size(), 2 * Sector);
    ASSERT_LT(table.size(), 3 * Sector);
    // A full sector takes 0x10000 / 0x400 = 64 data writes, and the third sector needs the
    // remainder rounded up to whole 0x400 pieces. So lastBlockWrite counts every data write, and
    // the 2D after that many writes is the header's.
    const DWORD lastBlockWrite = 2 * 64 + (DWORD)(table.size() - 2 * Sector + 0x3FF) / 0x400;
    const struct {
        const char* what;
        bool leaves;    // else the write fails with a medium error
        DWORD after;    // flash writes (2D) that run first
    } cases[] = {
        {"leaves after the first piece", true, 1},
        {"leaves inside the second sector", true, 64 + 30},
        {"leaves after the last block, before the header", true, lastBlockWrite},
        {"a write fails inside the third sector", false, 2 * 64 + 5},
        {"the header's write fails", false, lastBlockWrite},
    };
    WriteFile(table);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts in the boot program with the old table in flash. A table found
        // afterwards could only be an old or partial one.
        BootProgram();
        SetFlash(DataAddress, before);
        if (c.leaves)
            emu.LeaveAfter(0x2D, c.after);
        else
            emu.InjectSenseAfter(0x2D, c.after, 0x03, 0x0C, 0x00, 1);
        std::unique_ptr<CCmdError> e = Run();
        // Faults are cleared and the scanner is made present again before checking, so the next
        // case and the final write run normally.
        emu.ClearFaults();
        emu.SetPresent(TRUE);
        ASSERT_NE(nullptr, e.get());
        const std::vector<BYTE> held = Flash(DataAddress, 3 * Sector);
        EXPECT_EQ(std::vector<BYTE>(12, 0xFF), std::vector<BYTE>(held.begin(), held.begin() + 12));
        EXPECT_EQ(0u, CountDokotaiTableBlocks(held.data(), held.size()));
    }
    // After all the cut-short writes, one whole write gives the full new table.
    std::unique_ptr<CCmdError> e = Run();
    ASSERT_EQ(nullptr, e.get()) << Text(e);
    const std::vector<BYTE> held = Flash(DataAddress, (DWORD)table.size());
    EXPECT_EQ(table, held);
    EXPECT_EQ(12u, CountDokotaiTableBlocks(held.data(), held.size()));
}

TEST(DokotaiTable, AHeaderThatDoesNotVouchIsNoTable)
{
    // Three blocks of 0x40 bytes each.
    const std::vector<BYTE> table = Table(3, 0x40, 4);
    struct Case {
        const char* what;
        // With SIZE_MAX, `value` is the number of bytes cut from the end.
        size_t offset;  // of the header field changed, or SIZE_MAX for a cut
        DWORD value;
        DWORD blocks;
    } cases[] = {
        {"whole", SIZE_MAX, 0, 3},
        {"erased header", 0, 0xFFFFFFFF, 0},
        {"no block counted", 8, 0, 0},
        {"more blocks than follow", 8, 4, 0},
        {"fewer blocks than follow", 8, 2, 2},
        {"second word not zero", 4, 1, 0},
        {"cut inside the last block", SIZE_MAX, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> bytes = table;
        // The header fields are, in order: offset 0 (seeded word), offset 4 (must be zero) and
        // offset 8 (block count). The value 0xFFFFFFFF marks the case that erases all 12 header
        // bytes.
        if (c.offset == SIZE_MAX)
            bytes.resize(bytes.size() - c.value);
        else if (c.value == 0xFFFFFFFF)
            memset(bytes.data(), 0xFF, 12);
        else
            memcpy(bytes.data() + c.offset, &c.value, 4);
        EXPECT_EQ(c.blocks, CountDokotaiTableBlocks(bytes.data(), bytes.size()));
    }
    // Eleven bytes are fewer than the 12-byte header, so no table is found.
    EXPECT_EQ(0u, CountDokotaiTableBlocks(table.data(), 11));
}

} // namespace
