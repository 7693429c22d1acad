// Threaded scans of pattern sheets through the emulated scanner.
#include "ScanFixture.h"
#include "SenseCodes.h"

#include "CDB.h"
#include "DevicePages.h"
#include "Image.h"
#include "TestHook.h"
#include "UiDriver.h"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <future>
#include <new>
#include <stdexcept>
#include <thread>

namespace {

const INT_PTR MiB = 0x100000;

// The grey simplex page of a pattern sheet: column x, line y.
bool IsPatternPage(const CImage& image, int pixels, int lines)
{
    if (image.nHeight != lines || image.nStride != pixels || image.nWidth != pixels)
        return false;
    for (int y = 0; y < lines; ++y)
        for (int x = 0; x < pixels; ++x)
            if (image.pBits[(INT_PTR)y * pixels + x] != txemu::PatternSheetByte(x, y, 0, 0))
                return false;
    return true;
}

TEST_F(ScanReadingTest, ThreadedPageEqualsTheSheet)
{
    struct Case {
        int lines;
        size_t imageReads;  // READs of data type 0
    } cases[] = {{513, 2}, {512, 2}, {100, 1}};  // off and on a block boundary
    for (const Case& c : cases) {
        SetGeometry(300, 2048, 16, 8, 1, FALSE);
        emu.ClearLog();
        CImage page;
        // The lines come as a setting record of the caller.
        ASSERT_TRUE(scanner->ReadPageThreaded({{SETITEM_LINES, c.lines}}, page)) << c.lines;
        EXPECT_TRUE(IsPatternPage(page, 2048, c.lines)) << c.lines;
        EXPECT_EQ(300, page.nXResolution);
        ExpectNothingLeft();

        // Scan mode, both windows, SCAN, the blocks, one READ of the page
        // information.
        std::vector<BYTE> opcodes;
        for (const ScannerCommand& cmd : Commands())
            if (cmd.Opcode() != 0x03)
                opcodes.push_back(cmd.Opcode());
        std::vector<BYTE> want = {0xD6, 0x24, 0x24, 0x1B};
        want.insert(want.end(), c.imageReads, 0x28);
        want.push_back(0x28);
        EXPECT_EQ(want, opcodes) << c.lines;
        std::vector<ScannerCommand> reads = WithOpcode(0x28);
        ASSERT_FALSE(reads.empty());
        EXPECT_EQ(Bytes({0x28, 0, 0x80, 0, 0, 0, 0, 0, 0x10, 0}), reads.back().Cdb());
        EXPECT_TRUE(reads.back().entry.good) << "the device answers the page information";
        // What it answers: bytes and lines of the page, pages since SCAN.
        CCDB_Read cdb;
        cdb.SetByte(TxCdb::Read10DataType, 0x80);
        cdb.SetUInt24(TxCdb::Read10Length, 16);
        BYTE info[16] = {};
        scanner->ReadRawDispatch(cdb, info, 16);
        EXPECT_EQ((DWORD)(2048 * c.lines), DevicePage::GetDword(info, 0));
        EXPECT_EQ((DWORD)c.lines, DevicePage::GetDword(info, 4));
        EXPECT_EQ(1u, DevicePage::GetDword(info, 8));
        EXPECT_EQ(c.lines, scanner->m_Setting.nLines) << "the reader applied the record";
    }
}

// A colour page of planes: each line holds the red, green and blue plane
// lines one after another; with both sides, the bytes of a plane line
// alternate between the sides.
TEST_F(ScanReadingTest, ThreadedColourPageEqualsTheSheetOnEveryLine)
{
    const int pixels = 1000, lines = 400;  // lines cross the 1 MiB blocks
    for (BOOL duplex : {FALSE, TRUE}) {
        SetGeometry(300, pixels, lines, 8, 3, duplex);
        const int sides = duplex ? 2 : 1;
        const int planeBytes = sides * pixels;
        CImage page;
        ASSERT_TRUE(scanner->ReadPageThreaded({}, page)) << duplex;
        ExpectNothingLeft();
        ASSERT_EQ(lines, page.nHeight) << duplex;
        EXPECT_EQ(sides * pixels, page.nWidth);
        EXPECT_EQ(3, page.nSamplesPerPixel);
        EXPECT_EQ(planeBytes, page.nStride) << "one plane line";
        ASSERT_EQ(3 * planeBytes, page.GetLineBytes()) << duplex;
        ASSERT_EQ(3 * planeBytes * lines, page.nDataSize) << "the page, not three pages" << duplex;
        int wrong = 0;
        for (int y = 0; y < lines && wrong < 5; ++y) {
            const BYTE* line = page.GetPixelPtr(0, y);
            for (int plane = 0; plane < 3; ++plane)
                for (int side = 0; side < sides; ++side)
                    for (int x = 0; x < pixels; ++x) {
                        const BYTE got = line[plane * planeBytes + sides * x + side];
                        const BYTE want = txemu::PatternSheetByte(x, y, side, plane);
                        if (got != want && ++wrong <= 5)
                            ADD_FAILURE() << "duplex " << duplex << " line " << y << " plane " << plane << " side "
                                          << side << " column " << x << ": " << (int)got << " for "
                                          << (int)want;
                    }
        }
        EXPECT_EQ(0, wrong);
        LoadSheets(EMU_SHEET_PATTERN, 3);
    }
}

TEST_F(ScanReadingTest, AssemblersGeometryComesFirstAndTheCallerStartedFlagIsCleared)
{
    SetGeometry(300, 64, 40, 8, 1, FALSE);
    scanner->StartReaderThreads();
    scanner->m_CommandQueue.Post(new CMessageLong(SETITEM_LINES, 30));
    scanner->m_CommandQueue.Post(new CMessageStart);
    scanner->m_CommandQueue.Post(new CMessageEnd);
    // Everything the assembler posts, up to the page end.
    std::vector<int> types, codes;
    for (;;) {
        CMessage* m = scanner->m_ImageQueue.RemoveHead(TRUE);
        types.push_back(m->GetType());
        codes.push_back(m->GetType() == MSGTYPE_LONG ? static_cast<CMessageLong*>(m)->code : 0);
        if (m->GetType() == MSGTYPE_IMAGE) {
            CMessageImage* image = static_cast<CMessageImage*>(m);
            EXPECT_EQ(30, image->nHeight);
        }
        bool end = m->GetType() == MSGTYPE_PAGEEND || m->GetType() == MSGTYPE_CMDERROR;
        delete m;
        if (end)
            break;
    }
    scanner->StopImageThreads();
    ExpectNothingLeft();
    EXPECT_EQ(std::vector<int>({SETITEM_LINES, SETITEM_SCANCODE, SETITEM_XRES, SETITEM_YRES, SETITEM_PIXELS,
                                SETITEM_LINES, SETITEM_IMAGETYPE, SETITEM_ITEM53, SETITEM_BITS,
                                SETITEM_BYTESPERLINE, 0, 0}),
              codes);
    ASSERT_EQ(12u, types.size());
    EXPECT_EQ(MSGTYPE_IMAGE, types[10]);
    EXPECT_EQ(MSGTYPE_PAGEEND, types[11]);

    // ReadPageThreaded clears a flag another scan left set.
    scanner->m_Setting.bCallerStarted = 1;
    emu.ClearLog();
    CImage page;
    ASSERT_TRUE(scanner->ReadPageThreaded({}, page));
    EXPECT_EQ(1u, WithOpcode(0x1B).size()) << "SCAN was sent";
    EXPECT_EQ(0, scanner->m_Setting.bCallerStarted);
}

TEST_F(ScanReadingTest, DeviceErrorMidPageReachesTheCaller)
{
    SetGeometry(300, 2048, 1200, 8, 1, FALSE);
    emu.FailImageRead(1, SENSE_POSITIONING_ERROR);  // the second block
    CImage page;
    std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->ReadPageThreaded({}, page); });
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->IsSense(SENSE_POSITIONING_ERROR)) << (const char*)e->GetErrorMessage();
    EXPECT_EQ(nullptr, page.pBits);
    ExpectNothingLeft();
    EXPECT_EQ(0, scanner->m_ProgressQueue.GetCount());
}

// What a threaded scan with one injected failure came to.
struct FailedScan {
    std::unique_ptr<CCmdError> error;  // null when the scan returned
    BOOL got = FALSE;                  // what the scan returned
    int seen = 0;                      // allocations of the kind asked for
};

// A threaded scan in which the seam fails the nth allocation of one kind,
// with std::bad_alloc or another exception. The scan runs on a thread of
// its own, so that one that never ends fails here (after a generous bound)
// rather than holding the program.
FailedScan ScanFailingAt(CScannerEngine& scanner, CScannerEngine::ScanAlloc what, int nth, bool otherError,
                         CImage& page)
{
    std::atomic<int> seen{0};
    scanner.m_scanAllocHook = [&](CScannerEngine::ScanAlloc asked, INT_PTR) {
        if (asked != what || ++seen != nth)
            return;
        if (otherError)
            throw std::runtime_error("injected");
        throw std::bad_alloc();
    };
    auto scan = std::async(std::launch::async, [&] {
        FailedScan out;
        out.error = CatchCmdError([&] { out.got = scanner.ReadPageThreaded({}, page); });
        return out;
    });
    if (scan.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the scan never ended";
        // Its threads can be neither joined nor left behind: the program
        // ends here with the failure told.
        fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 1);
    }
    scanner.m_scanAllocHook = nullptr;
    FailedScan out = scan.get();
    out.seen = seen;
    return out;
}

// An exhausted heap in either scan thread, or any other exception leaving
// one, ends the scan with its message: the threads end, the queues and the
// block pool are left empty, and the next scan reads its page. A page end
// that cannot be posted or passed on fails the scan too: the lines before
// it are not the page.
TEST_F(ScanReadingTest, AFailureInAScanThreadEndsTheScanWithItsMessage)
{
    const struct {
        const char* name;
        CScannerEngine::ScanAlloc what;
        int nth;
        bool otherError;  // a std::runtime_error instead of std::bad_alloc
        const char* message;
    } cases[] = {
        {"assembler: line image", CScannerEngine::ScanAllocLineImage, 2, false, "Not enough memory."},
        {"assembler: pending bytes", CScannerEngine::ScanAllocPending, 1, false, "Not enough memory."},
        {"reader: page record", CScannerEngine::ScanAllocRecord, 4, false, "Not enough memory."},
        {"assembler: another exception", CScannerEngine::ScanAllocLineImage, 1, true, "Unknown error."},
        {"reader: another exception", CScannerEngine::ScanAllocRecord, 1, true, "Unknown error."},
        {"reader: page end", CScannerEngine::ScanAllocPageEnd, 1, false, "Not enough memory."},
        {"assembler: page end passed on", CScannerEngine::ScanAllocPageEnd, 2, false, "Not enough memory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadSheets(EMU_SHEET_PATTERN, 3);
        // 2000 bytes a line: the 1 MiB blocks end inside lines.
        SetGeometry(300, 2000, 1200, 8, 1, FALSE);
        CImage page;
        FailedScan scan = ScanFailingAt(*scanner, c.what, c.nth, c.otherError, page);
        EXPECT_GE(scan.seen, c.nth) << "the failure was injected";
        ASSERT_TRUE(scan.error);
        EXPECT_STREQ(c.message, (const char*)scan.error->GetErrorMessage());
        EXPECT_FALSE(scan.got);
        EXPECT_EQ(nullptr, page.pBits);
        ExpectNothingLeft();
        EXPECT_EQ(0, scanner->m_BlockPool.GetOutCount()) << "every block back";

        SetGeometry(300, 2000, 600, 8, 1, FALSE);
        ASSERT_TRUE(scanner->ReadPageThreaded({}, page)) << "the next scan reads its page";
        EXPECT_TRUE(IsPatternPage(page, 2000, 600));
    }
}

// The room and records a scan thread needs to tell of its failure are had
// before either thread runs. When they cannot be had, for the reader, the
// assembler or the end that stops a waiting reader, the scan fails at once
// with "Not enough memory.": no thread is started, no command reaches the
// scanner, the engine keeps nothing of the scan, and the next scan works.
TEST_F(ScanReadingTest, AScanWhoseThreadsCannotHaveTheirEndingsFailsAtOnce)
{
    const struct {
        const char* name;
        CScannerEngine::ScanAlloc what;
    } cases[] = {
        {"the assembler's ending", CScannerEngine::ScanAllocAssemblerEnding},
        {"the reader's ending", CScannerEngine::ScanAllocReaderEnding},
        {"the reader's stop", CScannerEngine::ScanAllocReaderStop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadSheets(EMU_SHEET_PATTERN, 3);
        SetGeometry(300, 2000, 600, 8, 1, FALSE);
        emu.ClearLog();
        CImage page;
        FailedScan scan = ScanFailingAt(*scanner, c.what, 1, false, page);
        EXPECT_EQ(1, scan.seen) << "the failure was injected";
        ASSERT_TRUE(scan.error);
        EXPECT_STREQ("Not enough memory.", (const char*)scan.error->GetErrorMessage());
        EXPECT_FALSE(scan.got);
        EXPECT_EQ(nullptr, page.pBits);
        EXPECT_TRUE(Commands().empty()) << "no command reached the scanner";
        ExpectNothingLeft();
        for (const CScanThreadEnd* ending : {&scanner->m_ReaderEnd, &scanner->m_AssemblerEnd, &scanner->m_ReaderStop})
            EXPECT_FALSE(ending->IsReady()) << "the ending made for the scan is freed";

        ASSERT_TRUE(scanner->ReadPageThreaded({}, page)) << "the next scan reads its page";
        EXPECT_TRUE(IsPatternPage(page, 2000, 600));
    }
}

// Once the page end has passed, the page is whole: an end record that then
// cannot be posted (by the reader) or passed on (by the assembler) ends
// the threads through their endings, and the page is returned as it came.
TEST_F(ScanReadingTest, AnEndThatCannotBePostedAfterThePageEndLeavesTheWholePage)
{
    const struct {
        const char* name;
        int nth;
    } cases[] = {{"the reader's end", 1}, {"the assembler's end", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadSheets(EMU_SHEET_PATTERN, 3);
        SetGeometry(300, 2000, 1200, 8, 1, FALSE);
        CImage page;
        FailedScan scan = ScanFailingAt(*scanner, CScannerEngine::ScanAllocEnd, c.nth, false, page);
        EXPECT_GE(scan.seen, c.nth) << "the failure was injected";
        EXPECT_FALSE(scan.error) << (const char*)scan.error->GetErrorMessage();
        EXPECT_TRUE(scan.got);
        EXPECT_TRUE(IsPatternPage(page, 2000, 1200));
        ExpectNothingLeft();
        EXPECT_EQ(0, scanner->m_BlockPool.GetOutCount()) << "every block back";

        SetGeometry(300, 2000, 600, 8, 1, FALSE);
        ASSERT_TRUE(scanner->ReadPageThreaded({}, page)) << "the next scan reads its page";
        EXPECT_TRUE(IsPatternPage(page, 2000, 600));
    }
}

TEST_F(ScanReadingTest, EndBeforeAnyLineGivesNoPage)
{
    SetGeometry(300, 64, 40, 8, 1, FALSE);
    scanner->StartReaderThreads();
    scanner->m_CommandQueue.Post(new CMessageEnd);
    CSetting copy(*scanner);
    CMessageImage* page = scanner->CollectPageImage(copy);
    scanner->StopImageThreads();
    EXPECT_EQ(nullptr, page);
    EXPECT_EQ(0u, WithOpcode(0x1B).size()) << "no scan without a start";
    ExpectNothingLeft();
}

TEST_F(ScanReadingTest, ErrorRecordOfTheCallerEndsTheScan)
{
    SetGeometry(300, 64, 40, 8, 1, FALSE);
    scanner->StartReaderThreads();
    scanner->m_CommandQueue.Post(new CCmdError("stopped by the caller"));
    CSetting copy(*scanner);
    std::unique_ptr<CCmdError> e = CatchCmdError([&] { delete scanner->CollectPageImage(copy); });
    scanner->StopImageThreads();
    ASSERT_TRUE(e);
    EXPECT_STREQ("stopped by the caller", (const char*)e->GetErrorMessage());
    ExpectNothingLeft();
}

TEST_F(ScanReadingTest, PageCutShortShowsThePendingBytesAndKeepsTheWholeLines)
{
    SetGeometry(300, 64, 20, 8, 1, FALSE);
    emu.CutPage(2);
    CImage page;
    BOOL got = FALSE;
    std::thread worker([&] { got = scanner->ReadPageThreaded({}, page); });
    UiDriver ui(GetCurrentThreadId(), 20000);
    std::string text;
    try {
        text = ui.AnswerNextMessageBox(IDOK);
    } catch (const UiStepFailed& e) {
        ADD_FAILURE() << e.what();
        CTestHook::AbortAll();
    }
    worker.join();
    CTestHook::Uninstall();
    EXPECT_EQ("pData->GetSize() = 62", text);
    ASSERT_TRUE(got);
    EXPECT_TRUE(IsPatternPage(page, 64, 19));
    ExpectNothingLeft();
}

TEST_F(ScanReadingTest, ShortPageFlagEndsThePageAtTheSheetsEdge)
{
    // A sheet of 1 inch: 300 lines at 300 dpi, where the window has 600.
    emu.SetSheets(std::vector<EmuSheet>{{EMU_SHEET_PATTERN, 1200}}.data(), 1);
    SetGeometry(300, 64, 600, 8, 1, FALSE);
    scanner->m_Setting.bShortPage = 1;
    CImage page;
    ASSERT_TRUE(scanner->ReadPageThreaded({}, page));
    EXPECT_TRUE(IsPatternPage(page, 64, 300));
    emu.SetSheets(std::vector<EmuSheet>{{EMU_SHEET_PATTERN, 1200}}.data(), 1);
    scanner->m_Setting.bShortPage = 0;
    ASSERT_TRUE(scanner->ReadPageThreaded({}, page));
    EXPECT_EQ(600, page.nHeight) << "without the flag: the window's lines";
}

TEST_F(ScanReadingTest, EmptyFeederFailsTheScan)
{
    emu.SetSheets(nullptr, 0);
    SetGeometry(300, 64, 20, 8, 1, FALSE);
    CImage page;
    std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->ReadPageThreaded({}, page); });
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->IsSense(SENSE_NO_PAGE_IN_FEEDER));
    ExpectNothingLeft();
}

} // namespace
