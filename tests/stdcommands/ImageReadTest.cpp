// The image READ: blocks of the scanned page, the short last block trimmed
// to what arrived, and the paper the scan takes.
#include "StdCommandsFixture.h"
#include "SenseCodes.h"

#include "ScanCommands.h"

namespace {

// The size of one image READ block, 1,048,576 bytes; the READ blocks checked below carry it as the
// bytes 10 00 00 of their transfer length.
const INT_PTR MiB = 0x100000;

// The blocks of a queue, taken out.
std::vector<std::unique_ptr<CMsgBuffer>> Drain(CMessageQueue& queue)
{
    // The returned pointers own the blocks, so each one is deleted when the vector goes, whether
    // or not the test passes.
    std::vector<std::unique_ptr<CMsgBuffer>> out;
    // The loop ends when RemoveHead finds nothing left; a message whose type is not 5 is reported
    // but is still cast and kept.
    while (CMessage* m = queue.RemoveHead(FALSE)) {
        EXPECT_EQ(5, m->GetType());
        out.emplace_back(static_cast<CMsgBuffer*>(m));
    }
    return out;
}

// Bytes of the page a scanned sheet gives, as the emulated device makes them.
bool IsPageData(const CMsgBuffer& block, uint64_t pageOffset, uint32_t lineBytes, uint32_t lines)
{
    // Each byte is compared with ScanImageByte at its place in the whole page, so a later block
    // passes only when pageOffset is where it starts; an empty block always passes.
    for (INT_PTR i = 0; i < block.GetSize(); ++i)
        if (block[i] != txemu::ScanImageByte(lineBytes, lines, true, pageOffset + (uint64_t)i))
            return false;
    return true;
}

// 513 × 2048 = 1,050,624 bytes, which is 1,048,576 + 2048, so the second 1 MiB READ stops short
// and leaves 1,046,528 bytes as its residue, and only the 2048 bytes before that residue are kept.
TEST_F(StdCommandsTest, PageEndingEarlyKeepsOnlyTheBytesBeforeTheResidue)
{
    // 513 lines of 2048 bytes: one full block and 2048 bytes.
    const DWORD total = TotalCount();
    const DWORD sheets = FeederSheets();
    scanner->StartScan();
    CMessageQueue queue(TRUE);
    scanner->ReadImageToQueue(queue);
    EXPECT_TRUE(scanner->m_bEndOfData);

    std::vector<std::unique_ptr<CMsgBuffer>> blocks = Drain(queue);
    ASSERT_EQ(2u, blocks.size());
    ASSERT_EQ(MiB, blocks[0]->GetSize());
    ASSERT_EQ(2048, blocks[1]->GetSize());
    EXPECT_TRUE(IsPageData(*blocks[0], 0, 2048, 513));
    // The second block goes on from where the first block ends, at offset MiB in the page.
    EXPECT_TRUE(IsPageData(*blocks[1], (uint64_t)MiB, 2048, 513));

    // Two READs of 1 MiB; the second ended short with its residue.
    std::vector<ScannerCommand> reads;
    for (const ScannerCommand& c : Commands())
        if (c.Opcode() == 0x28)
            reads.push_back(c);
    ASSERT_EQ(2u, reads.size());
    for (const ScannerCommand& c : reads)
        EXPECT_EQ(Bytes({0x28, 0, 0, 0, 0, 0, 0x10, 0, 0, 0}), c.Cdb());
    EXPECT_TRUE(reads[0].entry.good);
    // The short READ is logged as not good, yet with sense key 0, and ReadImageToQueue above
    // raised nothing and set end of data.
    EXPECT_FALSE(reads[1].entry.good);
    EXPECT_EQ(0, reads[1].entry.senseKey);

    // One sheet went through and is counted.
    EXPECT_EQ(total + 1, TotalCount());
    // The feeder loses one sheet, and the path is empty once the page has been read.
    EXPECT_EQ(sheets - 1, FeederSheets());
    EXPECT_FALSE(SheetInPath());
}

TEST_F(StdCommandsTest, PageOfWholeBlocksEndsWithAnEmptyBlock)
{
    // 2048 × 512 is exactly 1 MiB, so the first READ fills its block and the next one returns its
    // whole length as residue, which still queues an empty block.
    UseWindow(2048, 512);
    scanner->StartScan();
    CMessageQueue queue(TRUE);
    scanner->ReadImageToQueue(queue);
    std::vector<std::unique_ptr<CMsgBuffer>> blocks = Drain(queue);
    ASSERT_EQ(2u, blocks.size());
    EXPECT_EQ(MiB, blocks[0]->GetSize());
    EXPECT_EQ(0, blocks[1]->GetSize()) << "a residue of the whole block leaves nothing";
    EXPECT_TRUE(scanner->m_bEndOfData);
}

TEST_F(StdCommandsTest, ReadImageClearsEndOfDataOnAFullBlock)
{
    scanner->StartScan();
    // End of data is set by hand, so only the full block can have cleared it.
    scanner->m_bEndOfData = 1;
    std::unique_ptr<CMsgBuffer> block(scanner->ReadImageBlock());
    EXPECT_EQ(MiB, block->GetSize());
    EXPECT_FALSE(scanner->m_bEndOfData);
}

TEST_F(StdCommandsTest, ResidueLargerThanTheBlockFailsInsteadOfTrimming)
{
    struct Case {
        INT_PTR size;
        DWORD residue;
    };
    // Each residue exceeds its buffer: 17 against 16 bytes, 2 MiB against 1 MiB, and the largest
    // DWORD against 16 bytes.
    for (Case c : {Case{16, 17}, Case{MiB, 0x200000}, Case{16, 0xFFFFFFFF}}) {
        SCOPED_TRACE(c.residue);
        emu.InjectIncorrectLength(c.residue);
        CByteArray data;
        data.SetSize(c.size);
        // It is cleared first, so the check after the call shows the failed read did not set it.
        scanner->m_bEndOfData = 0;
        std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->CmdReadImage(data); });
        ASSERT_NE(nullptr, e.get());
        EXPECT_FALSE(e->HasSense()) << "a text of our own, not the device's incorrect length";
        EXPECT_EQ(c.size, data.GetSize());
        EXPECT_FALSE(scanner->m_bEndOfData);
    }
    // The block reader hands back no buffer either.
    emu.InjectIncorrectLength(0x100001);
    CMsgBuffer* pBlock = nullptr;
    std::unique_ptr<CCmdError> e = CatchCmdError([&] { pBlock = scanner->ReadImageBlock(); });
    EXPECT_NE(nullptr, e.get());
    EXPECT_EQ(nullptr, pBlock);
}

TEST_F(StdCommandsTest, OtherReadErrorsReachTheCaller)
{
    // No scan started: the device refuses the read.
    CMessageQueue queue(TRUE);
    // This test never calls StartScan, so the READ reaches a device with no scan in progress.
    std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->ReadImageToQueue(queue); });
    ASSERT_NE(nullptr, e.get());
    EXPECT_TRUE(e->IsSense(SENSE_COMMAND_SEQUENCE_ERROR));
    // The refused read leaves end of data clear and puts nothing in the queue.
    EXPECT_FALSE(scanner->m_bEndOfData);
    EXPECT_EQ(0, queue.GetCount());
}

// One SCAN reads the feeder empty, a page at a time; the read after the
// last page finds no paper.
TEST_F(StdCommandsTest, ScanReadsEveryFedSheetThenReportsAnEmptyFeeder)
{
    // 100 × 40 = 4000 bytes a page, far below one block, so each page comes as one short block.
    UseWindow(100, 40);
    emu.SetFeederSheets(2);
    const DWORD total = TotalCount();
    scanner->StartScan();
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        CMessageQueue queue(TRUE);
        scanner->ReadImageToQueue(queue);
        std::vector<std::unique_ptr<CMsgBuffer>> blocks = Drain(queue);
        ASSERT_EQ(1u, blocks.size());
        EXPECT_EQ(100 * 40, blocks[0]->GetSize());
    }
    EXPECT_EQ(total + 2, TotalCount());
    // This is the third read after two pages, and it fails because the two sheets are used up.
    std::unique_ptr<CCmdError> e = CatchCmdError([&] { delete scanner->ReadImageBlock(); });
    ASSERT_NE(nullptr, e.get());
    EXPECT_TRUE(e->IsSense(SENSE_ILLEGAL_NO_PAGE_IN_FEEDER));
}

TEST_F(StdCommandsTest, DuplexColourPageHoldsBothSidesOfEveryLine)
{
    tagSETTING& s = scanner->m_Setting;
    // 300 dpi, 100 pixels, 10 lines, image type 3 at 12 bits; duplex is switched on in the setting
    // only after both windows have been sent, and StartScan takes it from there.
    SetWindowOf(s, 300, 100, 10, 3, 12);
    scanner->CmdSetWindow(0);
    scanner->CmdSetWindow(1);
    s.bDuplex = 1;
    scanner->StartScan();
    std::unique_ptr<CMsgBuffer> block(scanner->ReadImageBlock());
    // 3 samples × (2 sides × 12 bits × 100 pixels) ÷ 8, 10 lines.
    EXPECT_EQ(scanner->GetBytesPerLine(100) * 10, block->GetSize());
    // The size is also pinned as a number, so an error in GetBytesPerLine cannot hide an error in
    // the read.
    EXPECT_EQ(900 * 10, block->GetSize());
}

TEST_F(StdCommandsTest, SpecialReadNeedsNoPaper)
{
    emu.SetFeederSheets(0);
    const DWORD total = TotalCount();
    // Scan code 253 starts the scan and returns a full block with the feeder empty, and the total
    // count stays the same.
    scanner->CmdScan(FALSE, 253);
    std::unique_ptr<CMsgBuffer> block(scanner->ReadImageBlock());
    EXPECT_EQ(MiB, block->GetSize());
    EXPECT_EQ(total, TotalCount());
}

TEST_F(StdCommandsTest, EmptyFeederRefusesFeedAndScan)
{
    emu.SetFeederSheets(0);
    EXPECT_FALSE(scanner->FeedSheet());
    std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->StartScan(); });
    ASSERT_NE(nullptr, e.get());
    // ASC << 8 | ASCQ, the same packing as in the cases below.
    EXPECT_EQ(0x3A00, e->GetASCAndQualifier());
}

TEST_F(StdCommandsTest, FeedCountsOneSheetAndEjectClearsThePath)
{
    const DWORD total = TotalCount();
    const DWORD sheets = FeederSheets();
    EXPECT_TRUE(scanner->FeedSheet());
    // A sheet already in the path makes FeedSheet succeed without taking another one, so the
    // counts move by one only.
    EXPECT_TRUE(scanner->FeedSheet()) << "a sheet already waiting is not fed again";
    EXPECT_EQ(total + 1, TotalCount());
    EXPECT_EQ(sheets - 1, FeederSheets());
    EXPECT_TRUE(SheetInPath());
    // Type 4 ejects the sheet, which empties the path without changing the total.
    scanner->CmdObjectPosition(4);
    EXPECT_FALSE(SheetInPath());
    EXPECT_EQ(total + 1, TotalCount());
}

TEST_F(StdCommandsTest, ScanOfWindowsTheDeviceCannotUseIsRefused)
{
    struct Case {
        const char* name;
        std::vector<BYTE> windows;
        int ascq;  // ASC << 8 | ASCQ
    };
    const Case cases[] = {
        {"three windows", Bytes({0, 1, 0}), 0x2C01},
        {"window 2", Bytes({2}), 0x2600},
        {"special and normal mixed", Bytes({0, 0xFE}), 0x2600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The SCAN block gets the window count in byte 4 and the window list as its data, and
        // WriteData sends them as given, so the test checks the device's own refusal.
        CCDB cdb(TxCdb::Scan, sizeof TxCdb::Scan);
        cdb.SetByte(4, (DWORD)c.windows.size());
        CByteArray data;
        for (BYTE b : c.windows)
            data.Add(b);
        std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->WriteData(cdb, data); });
        ASSERT_NE(nullptr, e.get());
        // Every case fails with sense key 5; only the ASC and ASCQ tell the cases apart.
        EXPECT_EQ(5, e->GetSenseKey());
        EXPECT_EQ(c.ascq, e->GetASCAndQualifier());
    }
}

} // namespace
