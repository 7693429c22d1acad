// Every command of the group: the block and data that reach the device.
#include "FlashFixture.h"

#include <functional>

namespace {

// One command call and the blocks the emulator must log for it, in sending order. Only the last
// block's transfer mode and out data are checked.
struct BlockCase {
    const char* what;
    // When true, BootProgram runs after the reset and before the call.
    bool boot;  // sent to the boot program
    std::function<void(CScanner&)> call;
    std::vector<std::vector<BYTE>> cdbs;
    DWORD mode;  // of the last block: 0 none, 1 in, 2 out
    std::vector<BYTE> dataOut;  // of the last block
};

class FlashBlocks : public FlashTest {};

TEST_F(FlashBlocks, EachCommandSendsItsBlockAndData)
{
    // The write cases capture this vector by reference, both to send it and to compare against it.
    const std::vector<BYTE> three = Bytes({0xA1, 0xB2, 0xC3});
    // The rows show the block layout: byte 0 is the opcode and bytes 2–5 the address, most
    // significant first. Bytes 6–8 carry a 24-bit length. For opcode 0xFF, byte 2 picks the
    // operation.
    const BlockCase cases[] = {
        {"erase", true, [](CScanner& s) { s.CmdEraseFlash(0x10060004); },
         {Bytes({0x2C, 0, 0x10, 0x06, 0x00, 0x04, 0, 0, 0, 0})}, 0, {}},
        {"write", true, [&](CScanner& s) { s.CmdWriteFlash(0x10070010, three.data(), 3); },
         {Bytes({0x2D, 0, 0x10, 0x07, 0x00, 0x10, 0, 0, 3, 0})}, 2, three},
        {"read flash", false,
         [](CScanner& s) {
             // Null data with length 0x20 makes ReadFlash read 0x20 bytes into the record; that is
             // under one 1024-byte piece, so one block is sent.
             CAddressData r(0x00104000, nullptr, 0x20);
             s.ReadFlash(r);
         },
         {Bytes({0x2E, 0, 0x00, 0x10, 0x40, 0x00, 0, 0, 0x20, 0})}, 1, {}},
        {"read memory", false,
         [](CScanner& s) {
             CByteArray a;
             // Size 0x123 becomes length bytes 00 01 23.
             a.SetSize(0x123);
             s.CmdReadMemory(0x20001000, a);
         },
         {Bytes({0x3B, 0, 0x20, 0x00, 0x10, 0x00, 0, 0x01, 0x23, 0})}, 1, {}},
        {"write memory", false,
         [&](CScanner& s) {
             CByteArray a;
             for (BYTE b : three)
                 a.Add(b);
             s.CmdWriteMemory(0x20002000, a);
         },
         {Bytes({0x3C, 0, 0x20, 0x00, 0x20, 0x00, 0, 0, 3, 0})}, 2, three},
        {"read byte", false, [](CScanner& s) { s.ReadMemoryByte(0x20000001); },
         {Bytes({0x3B, 0, 0x20, 0, 0, 0x01, 0, 0, 1, 0})}, 1, {}},
        {"read word", false, [](CScanner& s) { s.ReadMemoryWord(0x20000002); },
         {Bytes({0x3B, 0, 0x20, 0, 0, 0x02, 0, 0, 2, 0})}, 1, {}},
        {"read dword", false, [](CScanner& s) { s.ReadMemoryDword(0x20000004); },
         {Bytes({0x3B, 0, 0x20, 0, 0, 0x04, 0, 0, 4, 0})}, 1, {}},
        {"write byte", false, [](CScanner& s) { s.WriteMemoryByte(0x20000001, 0x5A); },
         {Bytes({0x3C, 0, 0x20, 0, 0, 0x01, 0, 0, 1, 0})}, 2, Bytes({0x5A})},
        {"write word", false, [](CScanner& s) { s.WriteMemoryWord(0x20000002, 0x1234); },
         {Bytes({0x3C, 0, 0x20, 0, 0, 0x02, 0, 0, 2, 0})}, 2, Bytes({0x12, 0x34})},
        {"write dword", false, [](CScanner& s) { s.WriteMemoryDword(0x20000004, 0x89ABCDEF); },
         {Bytes({0x3C, 0, 0x20, 0, 0, 0x04, 0, 0, 4, 0})}, 2, Bytes({0x89, 0xAB, 0xCD, 0xEF})},
        {"device version", false,
         [](CScanner& s) {
             CString name, version;
             // Index 0x0102 lands in bytes 4–5, and the answer length is fixed at 0x18 (24 bytes).
             s.CmdReadDeviceVersion(0x0102, name, version);
         },
         {Bytes({0xFF, 0, 0xCF, 0, 0x01, 0x02, 0, 0, 0x18, 0})}, 1, {}},
        {"checksum", false, [](CScanner& s) { s.CmdGetAreaChecksum(0x10000000, 0x10000); },
         {Bytes({0xFF, 0, 0xB2, 0, 0, 0, 0, 0, 0x0C, 0}), Bytes({0xFF, 0, 0xB3, 0, 0, 0, 0, 0, 0x0C, 0})}, 1, {}},
        {"initialize", false, [](CScanner& s) { s.CmdInitialize(); },
         {Bytes({0xFF, 0, 0xFC, 0, 0, 0, 0, 0, 0, 0})}, 0, {}},
        {"restart in boot mode", false, [](CScanner& s) { s.CmdRestartInBootMode(); },
         {Bytes({0xFF, 0, 0x65, 0, 0, 0, 0, 0, 0, 0})}, 0, {}},
        {"change boot mode", false, [](CScanner& s) { s.CmdChangeBootMode(); },
         {Bytes({0xFF, 0, 0x66, 0, 0, 0, 0, 0, 0, 0})}, 0, {}},
        {"reselect", false, [](CScanner& s) { s.CmdReselect(); },
         {Bytes({0xFF, 0, 0xC7, 0, 0, 0, 0, 0, 0, 0})}, 0, {}},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh device each time: the restarts take it off the bus.
        emu.Reset();
        // The restart time is set again after the reset, as SetUp does.
        emu.SetRestartTime(RestartMs);
        if (c.boot)
            BootProgram();
        // The log is cleared after BootProgram, so it holds only the blocks of the call.
        emu.ClearLog();
        std::unique_ptr<CCmdError> error = CatchCmdError([&] { c.call(*scanner); });
        // On failure, prints the device's error message next to the mismatch.
        EXPECT_EQ(nullptr, error.get()) << (error ? (const char*)error->GetErrorMessage() : "");
        std::vector<ScannerCommand> cmds = Commands();
        ASSERT_EQ(c.cdbs.size(), cmds.size());
        for (size_t i = 0; i < cmds.size(); ++i) {
            EXPECT_EQ(c.cdbs[i], cmds[i].Cdb()) << "block " << i;
            EXPECT_TRUE(cmds[i].entry.good) << "block " << i;
        }
        // Every row lists at least one block and the size assert has matched it, so cmds is not
        // empty here.
        EXPECT_EQ(c.mode, cmds.back().entry.mode);
        if (c.mode == 2) {
            EXPECT_EQ(c.dataOut, DataOut(cmds.back()));
        }
    }
}

TEST_F(FlashBlocks, ChecksumRangeEndsAtTheLastByteOfTheArea)
{
    ASSERT_EQ(nullptr, CatchCmdError([&] { scanner->CmdGetAreaChecksum(0x10010000, 0x10000); }));
    std::vector<ScannerCommand> cmds = Commands();
    ASSERT_EQ(2u, cmds.size());
    // The range is the first address, then the last address (start + length - 1 = 0x1001FFFF),
    // then four zero bytes.
    EXPECT_EQ(Bytes({0x10, 0x01, 0x00, 0x00, 0x10, 0x01, 0xFF, 0xFF, 0, 0, 0, 0}), DataOut(cmds[0]));
}

TEST_F(FlashBlocks, ChecksumOfAnEmptyOrWrappingAreaFailsWithoutSending)
{
    const struct {
        DWORD start, length;
    } cases[] = {{0x10000000, 0}, {0xFFFFF000, 0x2000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_NE(nullptr, CatchCmdError([&] { scanner->CmdGetAreaChecksum(c.start, c.length); }));
    }
    // Both refusals happen in the scanner before any block is logged.
    EXPECT_TRUE(Commands().empty());
}

TEST_F(FlashBlocks, MemoryTransfersTheBlockCannotDescribeFailWithoutSending)
{
    CByteArray tooLong;
    tooLong.SetSize(0x1000000);  // one more than the 24-bit length field holds
    EXPECT_NE(nullptr, CatchCmdError([&] { scanner->CmdReadMemory(0x20000000, tooLong); }));
    EXPECT_NE(nullptr, CatchCmdError([&] { scanner->CmdWriteMemory(0x20000000, tooLong); }));
    CByteArray wraps;
    wraps.SetSize(0x20);
    // 0xFFFFFFF0 + 0x20 runs past the top of the address space.
    EXPECT_NE(nullptr, CatchCmdError([&] { scanner->CmdReadMemory(0xFFFFFFF0, wraps); }));
    EXPECT_TRUE(Commands().empty());
}

}  // namespace
