// Flash writes and reads in pieces, with progress; the flash as the device
// keeps it.
#include "FlashFixture.h"
#include "SenseCodes.h"

namespace {

// The device answers as the boot program, because the main firmware refuses erase and write.
class FlashWrite : public FlashTest {
protected:
    void SetUp() override
    {
        FlashTest::SetUp();
        BootProgram();
    }
};

TEST_F(FlashWrite, RecordGoesInPiecesOf1024WithProgressAndReadsBackEqual)
{
    const DWORD address = 0x10080000;
    const std::vector<BYTE> bytes = Pattern(2500);
    CAddressData record = Record(address, bytes);
    ASSERT_EQ(nullptr, CatchCmdError([&] { scanner->WriteFlash(record); }));

    std::vector<ScannerCommand> cmds = Commands();
    // 2500 bytes go as 1024 + 1024 + 452.
    ASSERT_EQ(3u, cmds.size());
    const DWORD pieces[3] = {1024, 1024, 452};
    DWORD offset = 0;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        DWORD at = address + offset;
        // The length goes in bytes 7–8: 1024 gives 04 00 and 452 (0x1C4) gives 01 C4.
        EXPECT_EQ(Bytes({0x2D, 0, (int)(at >> 24), (int)(at >> 16 & 0xFF), (int)(at >> 8 & 0xFF), (int)(at & 0xFF), 0,
                         (int)(pieces[i] >> 8), (int)(pieces[i] & 0xFF), 0}),
                  cmds[(size_t)i].Cdb());
        EXPECT_EQ(std::vector<BYTE>(bytes.begin() + offset, bytes.begin() + offset + pieces[i]), DataOut(cmds[(size_t)i]));
        offset += pieces[i];
    }
    // One record per piece, showing that piece's address and the bytes written before it; the
    // texts must match exactly.
    EXPECT_EQ((std::vector<std::string>{"Write Flash :addres 0x10080000 , write 0/2500[byte]",
                                        "Write Flash :addres 0x10080400 , write 1024/2500[byte]",
                                        "Write Flash :addres 0x10080800 , write 2048/2500[byte]"}),
              TakeProgress());
    EXPECT_EQ(bytes, Flash(address, 2500));

    // Null data with length 2500 makes ReadFlash fill the record.
    CAddressData back(address, nullptr, 2500);
    emu.ClearLog();
    ASSERT_EQ(nullptr, CatchCmdError([&] { scanner->ReadFlash(back); }));
    EXPECT_EQ(bytes, RecordBytes(back));
    // Reads are split into the same three pieces.
    EXPECT_EQ(3u, CountOpcode(0x2E));
    EXPECT_EQ((std::vector<std::string>{"Read Flash :addres 0x10080000 , read 0/2500[byte]",
                                        "Read Flash :addres 0x10080400 , read 1024/2500[byte]",
                                        "Read Flash :addres 0x10080800 , read 2048/2500[byte]"}),
              TakeProgress());
}

TEST_F(FlashWrite, CmdWriteFlashGoesInPiecesWithoutProgress)
{
    const std::vector<BYTE> bytes = Pattern(2049, 3);
    ASSERT_EQ(nullptr, CatchCmdError([&] { scanner->CmdWriteFlash(0x00008000, bytes.data(), (DWORD)bytes.size()); }));
    std::vector<ScannerCommand> cmds = Commands();
    ASSERT_EQ(3u, cmds.size());
    // 2049 is 1024 + 1024 + 1, so the third block writes 1 byte at 0x00008800.
    EXPECT_EQ(Bytes({0x2D, 0, 0, 0, 0x88, 0x00, 0, 0, 1, 0}), cmds[2].Cdb());
    // CmdWriteFlash posts no progress, unlike WriteFlash.
    EXPECT_TRUE(TakeProgress().empty());
    EXPECT_EQ(bytes, Flash(0x00008000, 2049));
}

TEST_F(FlashWrite, WritingOverUnerasedFlashOnlyClearsBits)
{
    const DWORD address = 0x10090100;
    SetFlash(address, Bytes({0xF0, 0x0F, 0xFF, 0x00}));
    const std::vector<BYTE> written = Bytes({0x3C, 0x3C, 0x5A, 0xFF});
    ASSERT_EQ(nullptr, CatchCmdError([&] { scanner->CmdWriteFlash(address, written.data(), 4); }));
    // Unerased flash keeps old AND new: F0&3C=30, 0F&3C=0C, FF&5A=5A, 00&FF=00.
    EXPECT_EQ(Bytes({0x30, 0x0C, 0x5A, 0x00}), Flash(address, 4));

    // After the erase the same write lands as sent.
    CAddressData record = Record(address, written);
    ASSERT_EQ(nullptr, CatchCmdError([&] { scanner->EraseAndWriteFlash(record); }));
    EXPECT_EQ(written, Flash(address, 4));
}

TEST_F(FlashWrite, EraseAndWriteErasesTheWholeSectorHoldingTheAddressFirst)
{
    // Old bytes at both ends of sector 9 and at the start of sector 10.
    SetFlash(0x10090000, Bytes({1, 2}));
    // Sector 9 is 0x10090000–0x1009FFFF, so bytes 5 and 6 fall in sector 10.
    SetFlash(0x1009FFFE, Bytes({3, 4, 5, 6}));
    const std::vector<BYTE> bytes = Pattern(100);
    CAddressData record = Record(0x10094000, bytes);
    ASSERT_EQ(nullptr, CatchCmdError([&] { scanner->EraseAndWriteFlash(record); }));

    std::vector<std::vector<BYTE>> cdbs = Cdbs();
    ASSERT_EQ(2u, cdbs.size());
    // The erase block carries the record's own address, 0x10094000, and the device erases the
    // whole sector around it.
    EXPECT_EQ(Bytes({0x2C, 0, 0x10, 0x09, 0x40, 0x00, 0, 0, 0, 0}), cdbs[0]);
    EXPECT_EQ(0x2D, cdbs[1][0]);
    EXPECT_EQ(Bytes({0xFF, 0xFF}), Flash(0x10090000, 2));
    // The end of sector 9 is erased, while sector 10 keeps its old bytes.
    EXPECT_EQ(Bytes({0xFF, 0xFF, 5, 6}), Flash(0x1009FFFE, 4));
    EXPECT_EQ(bytes, Flash(0x10094000, 100));
}

TEST_F(FlashWrite, FailingPieceStopsTheWriteWithThePiecesBeforeItWritten)
{
    // The second piece would run past the end of the first sub-flash area.
    const std::vector<BYTE> bytes = Pattern(2048, 5);
    // The first 1024 bytes fill 0xFC00–0xFFFF exactly.
    CAddressData record = Record(0x0000FC00, bytes);
    std::unique_ptr<CCmdError> error = CatchCmdError([&] { scanner->WriteFlash(record); });
    ASSERT_NE(nullptr, error);
    EXPECT_TRUE(error->IsSense(SENSE_ADDRESS_OUT_OF_RANGE));
    // Both pieces were sent; the second was refused and nothing after it was tried.
    EXPECT_EQ(2u, CountOpcode(0x2D));
    // Two pieces went out but only one progress record is left.
    EXPECT_EQ(1u, TakeProgress().size());
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 1024), Flash(0x0000FC00, 1024));
}

TEST_F(FlashWrite, MainFirmwareRefusesEraseAndWrite)
{
    // Revision "1.00" makes the device answer as the main firmware.
    ASSERT_TRUE(emu.SetIdentity("TARVO", "TX-K480II", "1.00"));
    const std::vector<BYTE> bytes = Pattern(16);
    std::unique_ptr<CCmdError> erase = CatchCmdError([&] { scanner->CmdEraseFlash(0x10060000); });
    std::unique_ptr<CCmdError> write = CatchCmdError([&] { scanner->CmdWriteFlash(0x10060000, bytes.data(), 16); });
    ASSERT_NE(nullptr, erase);
    ASSERT_NE(nullptr, write);
    EXPECT_TRUE(erase->IsSense(SENSE_INVALID_OPERATION_CODE));
    EXPECT_TRUE(write->IsSense(SENSE_INVALID_OPERATION_CODE));
    // The area is still erased, so neither refused block changed the flash.
    EXPECT_EQ(std::vector<BYTE>(16, 0xFF), Flash(0x10060000, 16));
}

}  // namespace
