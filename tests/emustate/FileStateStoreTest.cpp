// Two stores on one file stand for two processes: each sees what the other
// wrote, the log included, and a file that is not ours gives a fresh device.
#include "DevicePages.h"
#include "FlashCommands.h"
#include "HandleOwner.h"
#include "PageCommands.h"
#include "ScannerModel.h"
#include "StateStoreFile.h"

#include <gtest/gtest.h>

#include <memory>

using namespace txemu;

namespace {

// Each test gets its own state file in the temp directory; it and its .log file are removed before
// and after, so no test reads what another left.
class FileStore : public testing::Test {
protected:
    void SetUp() override
    {
        WCHAR dir[MAX_PATH];
        GetTempPathW(MAX_PATH, dir);
        WCHAR name[MAX_PATH];
        // The process id and tick count in the name keep separate runs from opening the same file.
        wsprintfW(name, L"%sTxEmuStoreTest-%lu-%lu.state", dir, (unsigned long)GetCurrentProcessId(),
                  (unsigned long)GetTickCount());
        path = name;
        Remove();
    }
    void TearDown() override { Remove(); }
    void Remove()
    {
        DeleteFileW(path.c_str());
        // The store keeps its log beside the state file; removing only the state file would let an
        // old log be read.
        DeleteFileW((path + L".log").c_str());
    }

    // A log record whose dataOut length is value % 7 bytes of the value's low byte, so records
    // differ in size: Entry(3) has three bytes 0x03, Entry(9) two bytes 0x09, Entry(7) none.
    static LogRecord Entry(uint32_t value)
    {
        LogRecord r;
        r.kind = LogKind::Lock;
        r.value = value;
        r.dataOut.assign(value % 7, (uint8_t)value);
        return r;
    }

    std::wstring path;
};

TEST_F(FileStore, ChangesAndLogAreSeenByAnotherStore)
{
    // Both stores open one path, as two processes would.
    FileStateStore a(path), b(path);
    ASSERT_TRUE(a.Transact([](ScannerState& s) {
        s.device.identity.revision = "0.13";
        FeedDocuments(s.device.pages, 12, false);
        AppendLog(s, Entry(1));
    }));
    ASSERT_TRUE(b.Transact([](ScannerState& s) {
        EXPECT_EQ("0.13", s.device.identity.revision);
        // The other store sees the 12 documents fed by a in counter index 7.
        EXPECT_EQ(12u, s.device.pages.counter[7]);
        ASSERT_EQ(1u, s.log.size());
        AppendLog(s, Entry(2));
        AppendLog(s, Entry(3));
    }));
    // a holds a cached log of one entry: it picks up only the two appended.
    a.Transact([](ScannerState& s) {
        ASSERT_EQ(3u, s.log.size());
        EXPECT_EQ(2u, s.log[1].value);
        EXPECT_EQ(std::vector<uint8_t>(3, 3), s.log[2].dataOut);
        // Clearing and refilling in one transaction must reach b as a log of the single new entry,
        // not as an append to the old three.
        s.log.clear();
        AppendLog(s, Entry(9));
    });
    b.Transact([](ScannerState& s) {
        ASSERT_EQ(1u, s.log.size());
        EXPECT_EQ(9u, s.log[0].value);
    });
    // A store made later (a restarted process) reads everything from the files.
    FileStateStore c(path);
    c.Transact([](ScannerState& s) {
        EXPECT_EQ("0.13", s.device.identity.revision);
        EXPECT_EQ(1u, s.log.size());
    });
}

TEST_F(FileStore, LogClearedAndRefilledInOneTransactionIsWrittenAnew)
{
    FileStateStore a(path), b(path);
    ASSERT_TRUE(a.Transact([](ScannerState& s) { AppendLog(s, Entry(1)); }));
    // The new entry may land where the old one was: still a rewrite.
    ASSERT_TRUE(a.Transact([](ScannerState& s) {
        s.log.clear();
        AppendLog(s, Entry(5));
    }));
    b.Transact([](ScannerState& s) {
        ASSERT_EQ(1u, s.log.size());
        EXPECT_EQ(5u, s.log[0].value);
    });
}

TEST_F(FileStore, ModelCommandsOfOneStoreReachTheOther)
{
    FileStateStore a(path), b(path);
    // Two models on two stores of one file: a command run through one changes the state the other
    // reads.
    ScannerModel ma(a), mb(b);
    ma.Reset();
    uint8_t page[128] = {};
    page[4] = 0x12;
    ScsiCommand write;
    // WRITE(10) with data type 0x8C in byte 2 and a transfer length of 0x80 = 128 in byte 8,
    // matching the 128 bytes sent.
    const uint8_t cdb[10] = {0x2A, 0, 0x8C, 0, 0, 0, 0, 0, 0x80, 0};
    memcpy(write.cdb, cdb, 10);
    write.cdbLength = 10;
    write.direction = DataDirection::Out;
    write.dataOut = page;
    write.dataOutLength = 128;
    EXPECT_TRUE(ma.Execute(write, LogRecord()).good);

    ScsiCommand read = write;
    // The same block with opcode 0x28 is the READ(10) of that page, with 128 bytes asked for and
    // nothing sent.
    read.cdb[0] = 0x28;
    read.direction = DataDirection::In;
    read.dataOut = nullptr;
    read.dataOutLength = 0;
    read.readLength = 128;
    ScsiResponse r = mb.Execute(read, LogRecord());
    ASSERT_TRUE(r.good);
    ASSERT_EQ(128u, r.dataIn.size());
    EXPECT_EQ(0x12, r.dataIn[4]);
    // After Reset the write through ma and the read through mb logged one entry each, both seen by
    // mb's store.
    mb.WithState([](ScannerState& s) { EXPECT_EQ(2u, s.log.size()); });

    // Unknown data type: invalid field in the block.
    read.cdb[2] = 0x8D;
    r = ma.Execute(read, LogRecord());
    EXPECT_FALSE(r.good);
    EXPECT_EQ(0x24, r.sense.asc);
    // A page written short: parameter list length.
    write.cdb[8] = 0x40;
    write.dataOutLength = 64;
    EXPECT_EQ(0x1A, ma.Execute(write, LogRecord()).sense.asc);
}

TEST_F(FileStore, ForeignFileGivesAFreshDevice)
{
    {
        // The handle closes at the end of this block, before the store opens the file.
        CHandle h(CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL));
        ASSERT_TRUE(h.IsValid());
        DWORD put = 0;
        // 25 is the length of the text written, so the file holds nothing a state file would.
        WriteFile(h, "garbage, not a state file", 25, &put, NULL);
    }
    FileStateStore a(path);
    EXPECT_TRUE(a.Transact([](ScannerState& s) {
        // A fresh device carries the default product and valid page sizes.
        EXPECT_EQ("TX-K480II", s.device.identity.product);
        EXPECT_TRUE(PageSizesValid(s.device.pages));
        s.device.present = false;
    }));
    // A second store sees present as false, so the store wrote its state over the foreign content.
    FileStateStore b(path);
    b.Transact([](ScannerState& s) { EXPECT_FALSE(s.device.present); });
}

TEST_F(FileStore, KeyEventsAreReadOnce)
{
    FileStateStore a(path);
    ScannerModel m(a);
    m.WithState([](ScannerState& s) { s.device.pages.keyEvents.push_back(0x80); });
    ScsiCommand read;
    // READ(10) of data type 0x84 with eight bytes asked for.
    const uint8_t cdb[10] = {0x28, 0, 0x84, 0, 0, 0, 0, 0, 0x08, 0};
    memcpy(read.cdb, cdb, 10);
    read.cdbLength = 10;
    read.direction = DataDirection::In;
    read.readLength = 8;
    // The first read takes the queued event 0x80, and the second finds the queue empty and answers
    // 0.
    EXPECT_EQ(0x80, m.Execute(read, LogRecord()).dataIn.at(0));
    EXPECT_EQ(0x00, m.Execute(read, LogRecord()).dataIn.at(0));
}

}  // namespace

namespace {

using FileStorePages = FileStore;

TEST_F(FileStorePages, FlashPagesWrittenAndErasedReachTheOtherStore)
{
    FileStateStore a(path), b(path);
    std::vector<uint8_t> one(FlashPageSize, 0x11), two(FlashPageSize, 0x22);
    ASSERT_TRUE(a.Transact([&](ScannerState& s) {
        ASSERT_TRUE(PutFlashBytes(s.device.flash, 0x10000000, one.data(), FlashPageSize));
        ASSERT_TRUE(PutFlashBytes(s.device.flash, 0x101F0000, two.data(), FlashPageSize));
    }));
    b.Transact([&](ScannerState& s) {
        EXPECT_EQ(one, ReadFlashBytes(s.device.flash, 0x10000000, FlashPageSize));
        EXPECT_EQ(two, ReadFlashBytes(s.device.flash, 0x101F0000, FlashPageSize));
        // A later change of one page in the other store.
        std::vector<uint8_t> three(16, 0x33);
        // Sixteen bytes at offset 0x10 of the first page, written through b.
        ASSERT_TRUE(PutFlashBytes(s.device.flash, 0x10000010, three.data(), 16));
    });
    // An erase through the model: the sector's pages are gone for both.
    ScannerModel ma(a);
    ma.WithState([](ScannerState& s) { SetIdentity(s.device.identity, "TARVO", "TX-K480II", "1.0B"); });
    ScsiCommand erase;
    std::copy(TxCdb::FlashErase, TxCdb::FlashErase + 10, erase.cdb);
    erase.cdbLength = 10;
    // The erase address goes into the block at TxCdb::FlashAddress.
    DevicePage::SetDword(erase.cdb, TxCdb::FlashAddress, 0x10000000);
    EXPECT_TRUE(ma.Execute(erase, LogRecord()).good);
    b.Transact([&](ScannerState& s) {
        // The erased sector reads as 0xFF, while the page in another sector is untouched.
        EXPECT_EQ(std::vector<uint8_t>(FlashPageSize, 0xFF), ReadFlashBytes(s.device.flash, 0x10000000, FlashPageSize));
        EXPECT_EQ(two, ReadFlashBytes(s.device.flash, 0x101F0000, FlashPageSize));
    });
    // A restarted process reads the pages that are left; a reset leaves none.
    FileStateStore c(path);
    c.Transact([&](ScannerState& s) {
        // Only one page is stored: the erased sector left no page behind.
        EXPECT_EQ(1u, s.device.flash.flashPages.size());
        EXPECT_EQ(two, ReadFlashBytes(s.device.flash, 0x101F0000, FlashPageSize));
    });
    // A reset through the model on c clears the stored pages for a new store d and for a, which
    // opened earlier.
    ScannerModel(c).Reset();
    FileStateStore d(path);
    d.Transact([](ScannerState& s) { EXPECT_TRUE(s.device.flash.flashPages.empty()); });
    a.Transact([](ScannerState& s) { EXPECT_TRUE(s.device.flash.flashPages.empty()); });
}

TEST_F(FileStorePages, AFullLogDropsAChunkOfItsOldestAtOnce)
{
    FileStateStore a(path), b(path);
    ASSERT_TRUE(a.Transact([](ScannerState& s) {
        // Exactly MaxLogRecords entries, numbered 0 up to MaxLogRecords - 1.
        for (uint32_t i = 0; i < MaxLogRecords; ++i)
            AppendLog(s, Entry(i));
    }));
    b.Transact([](ScannerState& s) { EXPECT_EQ(MaxLogRecords, s.log.size()); });
    ASSERT_TRUE(a.Transact([](ScannerState& s) { AppendLog(s, Entry(MaxLogRecords)); }));
    // One append past the limit drops the LogDropChunk oldest entries, values 0 to LogDropChunk -
    // 1, and leaves MaxLogRecords - LogDropChunk of the old ones plus the new one, so the front
    // value is LogDropChunk and the back is MaxLogRecords.
    const size_t kept = MaxLogRecords - LogDropChunk + 1;
    for (FileStateStore* store : {&a, &b}) {
        store->Transact([&](ScannerState& s) {
            ASSERT_EQ(kept, s.log.size());
            EXPECT_EQ(LogDropChunk, s.log.front().value);
            EXPECT_EQ(MaxLogRecords, s.log.back().value);
        });
    }
    // Appends after the drop go on from there, for a new process too.
    ASSERT_TRUE(b.Transact([](ScannerState& s) { AppendLog(s, Entry(7)); }));
    FileStateStore c(path);
    c.Transact([&](ScannerState& s) {
        ASSERT_EQ(kept + 1, s.log.size());
        EXPECT_EQ(7u, s.log.back().value);
    });
}

TEST(ReplyAreaMarks, KeepsLengthAndNonZeroBytesOnly)
{
    // Three nonzero bytes in a zero area of 1000: ReplyArea keeps the length and the three bytes
    // as marks, and Bytes() rebuilds the zeros between them.
    std::vector<uint8_t> area(1000, 0);
    area[0] = 0x62;
    area[9] = 1;
    area[999] = 0x62;
    ReplyArea r = ReplyArea::Of(area.data(), area.size());
    EXPECT_EQ(1000u, r.length);
    EXPECT_EQ(3u, r.marks.size());
    EXPECT_EQ(area, r.Bytes());
    // An area of nothing but marks keeps the first MaxReplyMarks.
    std::vector<uint8_t> full(MaxReplyMarks * 2, 0xAB);
    r = ReplyArea::Of(full.data(), full.size());
    EXPECT_EQ(MaxReplyMarks, r.marks.size());
    // A null area of length 0 gives length 0.
    EXPECT_EQ(0u, ReplyArea::Of(nullptr, 0).length);
}

}  // namespace
