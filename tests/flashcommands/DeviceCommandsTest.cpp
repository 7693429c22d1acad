// Device versions, area checksums, memory values, initialize.
#include "FlashFixture.h"
#include "SenseCodes.h"

namespace {

// Adds nothing to FlashTest, so the device starts as the main firmware; a test that needs the boot
// program calls BootProgram itself.
class DeviceCommands : public FlashTest {};

TEST_F(DeviceCommands, DeviceVersionAnswersNameAndVersionOrLeavesTheTexts)
{
    ASSERT_TRUE(emu.SetDeviceVersion(1, "ImageProcessorFW", "0.12.003"));  // both fields full, no zero
    ASSERT_TRUE(emu.SetDeviceVersion(2, "Sub", "099"));
    // Index 3 gets no texts; the case table expects the scanner to answer 0 for it and leave both
    // output strings as they were.
    ASSERT_TRUE(emu.SetDeviceVersion(3, NULL, NULL));
    const struct {
        int index;
        int answer;
        const char* name;
        const char* version;
    } cases[] = {
        {0, 1, "Main Firmware", "1.07.001"},
        {1, 1, "ImageProcessorFW", "0.12.003"},
        {2, 1, "Sub", "099"},
        {3, 0, "old name", "old version"},      // past the table: 24 zero bytes
        {0x10000, 0, "old name", "old version"}, // no such index field
    };
    // Index 0 is never set above, so its row checks the emulator's own first entry.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Both strings start non-empty, so a read that leaves them alone can be told apart from
        // one that clears them.
        CString name("old name"), version("old version");
        // Going by the rows, 1 means both texts were replaced and 0 means both were left
        // untouched.
        EXPECT_EQ(c.answer, scanner->CmdReadDeviceVersion(c.index, name, version));
        EXPECT_STREQ(c.name, name);
        EXPECT_STREQ(c.version, version);
    }
}

TEST_F(DeviceCommands, DeviceVersionSwallowsADeviceError)
{
    // The device fails a block with opcode 0xFF, the opcode the version read sends (see
    // FlashBlocksTest), with an internal-failure sense.
    emu.InjectSense(0xFF, SENSE_INTERNAL_FAILURE, 1);
    CString name("old name"), version("old version");
    int answer = -1;
    // CatchCmdError returning nullptr means no CCmdError got out. answer starts at -1, so the 0
    // checked below must come from the call.
    ASSERT_EQ(nullptr, CatchCmdError([&] { answer = scanner->CmdReadDeviceVersion(0, name, version); }));
    EXPECT_EQ(0, answer);
    EXPECT_STREQ("old name", name);
    EXPECT_STREQ("old version", version);
}

// The sum, computed here byte by byte, of `length` flash bytes from `start`
// where only `written` (at `at`) differs from erased flash.
DWORD ExpectedSum(DWORD start, DWORD length, DWORD at, const std::vector<BYTE>& written)
{
    DWORD sum = 0;
    // The test is a - start < length rather than a < start + length, so an area that ends at the
    // top of the address space is not cut short by overflow; length 0 gives sum 0.
    for (DWORD a = start; a - start < length; ++a)
        sum += (a >= at && a - at < written.size()) ? written[a - at] : 0xFF;
    return sum;
}

TEST_F(DeviceCommands, AreaChecksumAnswersTheSumOfTheAreasFlashBytes)
{
    // 5000 is 0x1388 bytes, so the pattern spans 0x1001F000 to 0x10020387 and crosses 0x10020000.
    const std::vector<BYTE> firmware = Pattern(5000, 11);
    SetFlash(0x1001F000, firmware);  // runs over into the next sector
    const struct {
        DWORD start, length;
    } cases[] = {
        {0x10010000, 0x10000},
        {0x10020000, 0x10000},
        {0x1001F800, 0x100},
        {0x10000000, 0x10000},  // all erased
    };
    // Row 1 covers the first 0x1000 pattern bytes plus erased flash, and row 2 the remaining
    // 0x388. Row 3 lies wholly inside the pattern, and row 4 sums to 0x10000 * 0xFF.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        DWORD sum = 0;
        ASSERT_EQ(nullptr, CatchCmdError([&] { sum = scanner->CmdGetAreaChecksum(c.start, c.length); }));
        EXPECT_EQ(ExpectedSum(c.start, c.length, 0x1001F000, firmware), sum);
    }
    // A whole application area of erased flash, as the factory check reads it.
    DWORD erased = 0;
    ASSERT_EQ(nullptr, CatchCmdError([&] { erased = scanner->CmdGetAreaChecksum(0x11000000, 0x800000); }));
    // 0x800000 * 0xFF is 0x7F800000, which still fits in a DWORD.
    EXPECT_EQ(0x800000u * 0xFF, erased);
}

TEST_F(DeviceCommands, AreaChecksumOutsideTheFlashIsRefused)
{
    // 0x20000000 is the device memory the memory tests use, not flash.
    std::unique_ptr<CCmdError> error = CatchCmdError([&] { scanner->CmdGetAreaChecksum(0x20000000, 0x100); });
    ASSERT_NE(nullptr, error);
    EXPECT_TRUE(error->IsSense(SENSE_INVALID_FIELD_IN_PARAMETERS));
}

TEST_F(DeviceCommands, MemoryValuesRoundTripBigEndian)
{
    const DWORD a = 0x20004000;
    scanner->WriteMemoryDword(a, 0x12345678);
    CByteArray raw;
    raw.SetSize(4);
    // The read length is the array's size, 4 here.
    scanner->CmdReadMemory(a, raw);
    // The dword went out most significant byte first, so the bytes read back are 12 34 56 78.
    EXPECT_EQ(Bytes({0x12, 0x34, 0x56, 0x78}), std::vector<BYTE>(raw.GetData(), raw.GetData() + 4));
    EXPECT_EQ(0x12345678u, scanner->ReadMemoryDword(a));
    // The word at a is the high half and the word at a + 2 the low half.
    EXPECT_EQ(0x1234u, scanner->ReadMemoryWord(a));
    EXPECT_EQ(0x5678u, scanner->ReadMemoryWord(a + 2));
    EXPECT_EQ(0x78u, scanner->ReadMemoryByte(a + 3));

    // A word write at odd a + 1 replaces only bytes 1 and 2: 12 34 56 78 becomes 12 AB CD 78.
    scanner->WriteMemoryWord(a + 1, 0xABCD);
    EXPECT_EQ(0x12ABCD78u, scanner->ReadMemoryDword(a));
    // A byte write at a changes only the top byte: FE AB CD 78.
    scanner->WriteMemoryByte(a, 0xFE);
    EXPECT_EQ(0xFEABCD78u, scanner->ReadMemoryDword(a));
    // A write across a page boundary of the device's memory.
    scanner->WriteMemoryDword(0x200040FE, 0xCAFEBABE);
    EXPECT_EQ(0xCAFEBABEu, scanner->ReadMemoryDword(0x200040FE));
}

TEST_F(DeviceCommands, MemoryReadOfTheFlashWindowAnswersTheFlash)
{
    // The flash can be read through the memory read at its own address, most significant byte
    // first.
    SetFlash(0x10000000, Bytes({0xDE, 0xAD, 0xBE, 0xEF}));
    EXPECT_EQ(0xDEADBEEFu, scanner->ReadMemoryDword(0x10000000));
    std::unique_ptr<CCmdError> error = CatchCmdError([&] { scanner->WriteMemoryByte(0x10000000, 0); });
    ASSERT_NE(nullptr, error);
    EXPECT_TRUE(error->IsSense(SENSE_WRITE_PROTECTED));
    // The refused write left the flash byte unchanged.
    EXPECT_EQ(0xDEADBEEFu, scanner->ReadMemoryDword(0x10000000));
}

TEST_F(DeviceCommands, InitializeReachesTheMainFirmwareOnly)
{
    // As the main firmware, the device takes the initialize block and counts it once.
    ASSERT_EQ(nullptr, CatchCmdError([&] { scanner->CmdInitialize(); }));
    EXPECT_EQ(1u, emu.GetInitializeCount());
    BootProgram();
    // The boot program does not know the initialize opcode, and the count staying 1 shows the
    // block never reached the main firmware.
    std::unique_ptr<CCmdError> error = CatchCmdError([&] { scanner->CmdInitialize(); });
    ASSERT_NE(nullptr, error);
    EXPECT_TRUE(error->IsSense(SENSE_INVALID_OPERATION_CODE));
    EXPECT_EQ(1u, emu.GetInitializeCount());
}

}  // namespace
