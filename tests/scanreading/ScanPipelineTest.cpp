// The assembler thread and the page collection, fed and read through the
// scanner's queues without a device.
#include "CmdError.h"
#include "Image.h"
#include "ScannerParvane.h"
#include "TestHook.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Record {
    int type;
    int code;   // setting records
    int lines;  // line images
    std::vector<BYTE> bytes;
    int width = 0;
    int stride = 0;
};

class ScanPipelineTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Grey simplex 12-bit, 10 pixels: 16 bytes a line.
        tagSETTING& s = scanner.m_Setting;
        s.bDuplex = 0;
        s.nPixelsPerLine = 10;
        s.wBitsPerSample = 12;
        s.wImageType = 1;
        s.nBytesPerLine = 16;
        s.wXResolution = s.wYResolution = 300;
    }

    void PostBlock(int size, BYTE first)
    {
        CMsgBuffer* block = new CMsgBuffer(size);
        for (int i = 0; i < size; ++i)
            block->SetAt(i, (BYTE)(first + i));
        scanner.m_RawQueue.Post(block);
    }

    // The records the assembler posted, taken out.
    std::vector<Record> Taken()
    {
        std::vector<Record> out;
        while (CMessage* m = scanner.m_ImageQueue.RemoveHead(FALSE)) {
            Record r{m->GetType(), 0, 0, {}, 0, 0};
            if (r.type == MSGTYPE_LONG)
                r.code = static_cast<CMessageLong*>(m)->code;
            if (r.type == MSGTYPE_IMAGE) {
                CMessageImage* image = static_cast<CMessageImage*>(m);
                r.lines = image->nHeight;
                r.bytes.assign(image->pBits, image->pBits + image->nDataSize);
                r.width = image->nWidth;
                r.stride = image->nStride;
                EXPECT_EQ(1, image->nLayout);
            }
            delete m;
            out.push_back(r);
        }
        return out;
    }

    CScannerParvane scanner;
};

TEST_F(ScanPipelineTest, WholeLinesOfEachBlockBecomeOneLineImage)
{
    // 48 bytes: 3 lines; then 40: 2 lines and 8 pending; then 8: one line.
    PostBlock(48, 0);
    PostBlock(40, 100);
    PostBlock(8, 140);
    scanner.m_RawQueue.Post(new CMessagePageEnd);
    scanner.m_RawQueue.Post(new CMessageEnd);
    EXPECT_EQ(0u, scanner.AssembleImageThread());
    std::vector<Record> r = Taken();
    ASSERT_EQ(7u, r.size());
    EXPECT_EQ(MSGTYPE_LONG, r[0].type);
    EXPECT_EQ(SETITEM_BITS, r[0].code);
    EXPECT_EQ(SETITEM_BYTESPERLINE, r[1].code);
    EXPECT_EQ(3, r[2].lines);
    EXPECT_EQ(10, r[2].width);
    EXPECT_EQ(16, r[2].stride);
    EXPECT_EQ(2, r[3].lines);
    EXPECT_EQ(1, r[4].lines);
    EXPECT_EQ(MSGTYPE_PAGEEND, r[5].type);
    EXPECT_EQ(MSGTYPE_END, r[6].type);
    for (int i = 0; i < 48; ++i)
        ASSERT_EQ(i, r[2].bytes[i]);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(100 + i, r[3].bytes[i]);
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(132 + i, r[4].bytes[i]) << "the pending 8 bytes first";
}

TEST_F(ScanPipelineTest, ReadersGeometryRecordsAreReplacedByTheAssemblersOwn)
{
    // The reader's 8 and 10 (and their change of the line) are applied, not
    // passed on; the assembler's own come before the first line image.
    scanner.m_RawQueue.Post(new CMessageLong(SETITEM_SCANCODE, 0));
    scanner.m_RawQueue.Post(new CMessageLong(SETITEM_PIXELS, 20));
    scanner.m_RawQueue.Post(new CMessageLong(SETITEM_BITS, 8));
    scanner.m_RawQueue.Post(new CMessageLong(SETITEM_BYTESPERLINE, 20));
    scanner.m_RawQueue.Post(new CMessageLong(SETITEM_ITEM53, 1));
    PostBlock(10, 0);  // no whole line: an image of 0 lines
    PostBlock(50, 10);
    scanner.m_RawQueue.Post(new CMessageEnd);
    scanner.AssembleImageThread();
    std::vector<int> types, codes, lines;
    for (const Record& r : Taken()) {
        types.push_back(r.type);
        codes.push_back(r.code);
        lines.push_back(r.lines);
    }
    EXPECT_EQ(std::vector<int>({MSGTYPE_LONG, MSGTYPE_LONG, MSGTYPE_LONG, MSGTYPE_LONG, MSGTYPE_LONG,
                                MSGTYPE_IMAGE, MSGTYPE_IMAGE, MSGTYPE_END}),
              types);
    EXPECT_EQ(std::vector<int>({SETITEM_SCANCODE, SETITEM_PIXELS, SETITEM_ITEM53, SETITEM_BITS,
                                SETITEM_BYTESPERLINE, 0, 0, 0}),
              codes);
    EXPECT_EQ(std::vector<int>({0, 0, 0, 0, 0, 0, 3, 0}), lines);
}

TEST_F(ScanPipelineTest, PendingBytesAtThePageEndAreReportedOnce)
{
    PostBlock(34, 0);  // 2 lines and 2 bytes
    scanner.m_RawQueue.Post(new CMessagePageEnd);
    scanner.m_RawQueue.Post(new CMessageEnd);
    std::thread assembler([&] { scanner.AssembleImageThread(); });
    UiDriver ui(GetCurrentThreadId(), 10000);
    std::string text;
    try {
        HWND box = ui.WaitForMessageBox();
        text = ui.MessageBoxText(box);
        EXPECT_EQ(GetDesktopWindow(), GetAncestor(box, GA_PARENT)) << "no owner";
        EXPECT_EQ(nullptr, GetWindow(box, GW_OWNER));
        ui.AnswerMessageBox(box, IDOK);
    } catch (const UiStepFailed& e) {
        ADD_FAILURE() << e.what();
        CTestHook::AbortAll();
    }
    assembler.join();
    CTestHook::Uninstall();
    EXPECT_EQ("pData->GetSize() = 2", text);
    std::vector<Record> r = Taken();
    ASSERT_EQ(5u, r.size());
    EXPECT_EQ(2, r[2].lines);
    EXPECT_EQ(MSGTYPE_PAGEEND, r[3].type) << "the page end is passed on";
    EXPECT_EQ(MSGTYPE_END, r[4].type);
}

TEST_F(ScanPipelineTest, CollectJoinsTheLineImagesOfThePage)
{
    scanner.m_ImageQueue.Post(new CMessageLong(SETITEM_BITS, 12));
    for (int lines : {3, 0, 5}) {
        CMessageImage* image = new CMessageImage(10, 16, lines, 12, 1, 1);
        for (int i = 0; i < image->nDataSize; ++i)
            image->pBits[i] = (BYTE)(lines * 10 + i);
        scanner.m_ImageQueue.Post(image);
    }
    scanner.m_ImageQueue.Post(new CMessagePageEnd);
    scanner.m_ImageQueue.Post(new CMessageEnd);
    CSetting copy(scanner);
    std::unique_ptr<CMessageImage> page(scanner.CollectPageImage(copy));
    ASSERT_TRUE(page);
    EXPECT_EQ(8, page->nHeight);
    EXPECT_EQ(128, page->nDataSize);
    EXPECT_EQ(30, page->pBits[0]);
    EXPECT_EQ(50, page->pBits[48]);
    EXPECT_EQ(12, copy.m_Setting.wBitsPerSample);
    EXPECT_EQ(1, scanner.m_ImageQueue.GetCount()) << "the end stays for StopImageThreads";
    scanner.StopImageThreads();
    EXPECT_EQ(0, scanner.m_ImageQueue.GetCount());
}

TEST_F(ScanPipelineTest, CollectOutcomes)
{
    struct Case {
        const char* name;
        std::vector<int> records;  // types; 7 is a line image of 2 lines, 4 an error
        bool page;
        const char* error;
    } cases[] = {
        {"end before any line", {MSGTYPE_LONG, MSGTYPE_END}, false, nullptr},
        {"error and end before any line", {MSGTYPE_CMDERROR, MSGTYPE_END}, false, "device error 1"},
        {"error after lines", {MSGTYPE_IMAGE, MSGTYPE_IMAGE, MSGTYPE_CMDERROR, MSGTYPE_END}, false, "device error 1"},
        {"the later error wins", {MSGTYPE_CMDERROR, MSGTYPE_IMAGE, MSGTYPE_CMDERROR, MSGTYPE_END}, false,
         "device error 2"},
        {"page end, then the end", {MSGTYPE_IMAGE, MSGTYPE_PAGEEND, MSGTYPE_END}, true, nullptr},
        // The thread's error could not be posted: its end alone does not
        // make the lines so far a page.
        {"lines cut short by an end alone", {MSGTYPE_IMAGE, MSGTYPE_END}, false, "Not enough memory."},
    };
    for (const Case& c : cases) {
        int errors = 0;
        for (int type : c.records) {
            if (type == MSGTYPE_IMAGE)
                scanner.m_ImageQueue.Post(new CMessageImage(10, 16, 2, 12, 1, 1));
            else if (type == MSGTYPE_CMDERROR)
                scanner.m_ImageQueue.Post(new CCmdError(("device error " + std::to_string(++errors)).c_str()));
            else if (type == MSGTYPE_LONG)
                scanner.m_ImageQueue.Post(new CMessageLong(SETITEM_BITS, 12));
            else if (type == MSGTYPE_PAGEEND)
                scanner.m_ImageQueue.Post(new CMessagePageEnd);
            else
                scanner.m_ImageQueue.Post(new CMessageEnd);
        }
        CSetting copy(scanner);
        CMessageImage* page = nullptr;
        std::unique_ptr<CCmdError> error;
        try {
            page = scanner.CollectPageImage(copy);
        } catch (CCmdError* e) {
            error.reset(e);
        }
        EXPECT_EQ(c.page, page != nullptr) << c.name;
        delete page;
        if (c.error) {
            ASSERT_TRUE(error) << c.name;
            EXPECT_STREQ(c.error, (const char*)error->GetErrorMessage()) << c.name;
        } else {
            EXPECT_FALSE(error) << c.name;
        }
        scanner.StopImageThreads();
    }
}

// Line images that cannot be made or joined end the page with "Not enough
// memory." rather than with a page short of its lines.
TEST_F(ScanPipelineTest, LinesThatCannotBeHeldEndThePageWithNotEnoughMemory)
{
    // The collection throws the error and returns no page.
    auto ExpectNotEnoughMemory = [&] {
        CSetting copy(scanner);
        std::unique_ptr<CCmdError> error;
        CMessageImage* page = nullptr;
        try {
            page = scanner.CollectPageImage(copy);
        } catch (CCmdError* e) {
            error.reset(e);
        }
        EXPECT_EQ(nullptr, page);
        delete page;
        ASSERT_TRUE(error);
        EXPECT_STREQ("Not enough memory.", (const char*)error->GetErrorMessage());
        scanner.StopImageThreads();
    };
    // The assembler cannot make the line image: colour lines of 16 bytes do
    // not split into three planes, so the image is smaller than its lines.
    {
        tagSETTING& s = scanner.m_Setting;
        s.wImageType = 3;
        s.nBytesPerLine = 16;
        PostBlock(48, 0);
        scanner.m_RawQueue.Post(new CMessageEnd);
        EXPECT_EQ(0u, scanner.AssembleImageThread());
        ExpectNotEnoughMemory();
        s.wImageType = 1;
    }
    // The page cannot be joined: a line image longer than the page's line
    // pitch leaves no room for it.
    {
        scanner.m_ImageQueue.Post(new CMessageImage(10, 16, 2, 12, 1, 1));
        scanner.m_ImageQueue.Post(new CMessageImage(10, 32, 2, 12, 1, 1));
        scanner.m_ImageQueue.Post(new CMessagePageEnd);
        scanner.m_ImageQueue.Post(new CMessageEnd);
        ExpectNotEnoughMemory();
    }
}

// Whatever leaves the assembler (an exhausted heap while making a line image
// or keeping an incomplete line's bytes, or any other exception) reaches the
// collection as an error record followed by an end record; the assembler
// takes the reader's records up to its end, giving its blocks back, and
// keeps no more bytes pending.
TEST_F(ScanPipelineTest, AFailureInTheAssemblerEndsThePageWithAnErrorAndAnEnd)
{
    struct Case {
        const char* name;
        CScannerEngine::ScanAlloc what;
        int nth;           // the allocation of that kind that fails
        bool otherError;   // a std::runtime_error instead of std::bad_alloc
        int linesBefore;   // lines posted before the failure
        const char* text;  // of the error record
    } cases[] = {
        {"line image", CScannerEngine::ScanAllocLineImage, 2, false, 2, "Not enough memory."},
        {"first line image", CScannerEngine::ScanAllocLineImage, 1, false, 0, "Not enough memory."},
        {"pending bytes", CScannerEngine::ScanAllocPending, 1, false, 0, "Not enough memory."},
        {"pending bytes later", CScannerEngine::ScanAllocPending, 2, false, 5, "Not enough memory."},
        {"another exception", CScannerEngine::ScanAllocLineImage, 2, true, 2, "Unknown error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int seen = 0;
        bool failed = false;
        int pendingAfterFailure = 0;
        scanner.m_scanAllocHook = [&](CScannerEngine::ScanAlloc what, INT_PTR) {
            if (failed && what == CScannerEngine::ScanAllocPending)
                ++pendingAfterFailure;
            if (what != c.what || ++seen != c.nth)
                return;
            failed = true;
            if (c.otherError)
                throw std::runtime_error("injected");
            throw std::bad_alloc();
        };
        // 2 lines and 8 bytes pending; 3 lines; 1 line and 4 bytes pending;
        // 1 line.
        PostBlock(40, 0);
        PostBlock(40, 40);
        PostBlock(20, 80);
        PostBlock(12, 100);
        scanner.m_RawQueue.Post(new CMessagePageEnd);
        scanner.m_RawQueue.Post(new CMessageEnd);
        EXPECT_EQ(0u, scanner.AssembleImageThread());
        scanner.m_scanAllocHook = nullptr;
        EXPECT_TRUE(failed);
        EXPECT_EQ(0, scanner.m_RawQueue.GetCount()) << "every record of the reader taken";
        EXPECT_EQ(0, pendingAfterFailure) << "nothing more is kept pending";
        std::vector<int> types;
        int lines = 0;
        std::string text;
        while (CMessage* m = scanner.m_ImageQueue.RemoveHead(FALSE)) {
            types.push_back(m->GetType());
            if (m->GetType() == MSGTYPE_IMAGE)
                lines += static_cast<CMessageImage*>(m)->nHeight;
            if (m->GetType() == MSGTYPE_CMDERROR)
                text = (const char*)static_cast<CCmdError*>(m)->GetErrorMessage();
            delete m;
        }
        ASSERT_GE(types.size(), 2u);
        EXPECT_EQ(MSGTYPE_CMDERROR, types[types.size() - 2]);
        EXPECT_EQ(MSGTYPE_END, types.back());
        EXPECT_EQ(c.text, text);
        EXPECT_EQ(c.linesBefore, lines);
        for (size_t i = 0; i + 2 < types.size(); ++i)
            EXPECT_NE(MSGTYPE_PAGEEND, types[i]) << "the page does not end as if it were whole";
        scanner.StopImageThreads();
    }
}

TEST_F(ScanPipelineTest, StopAndWaitWithoutThreadsReturnAtOnce)
{
    EXPECT_EQ(0, scanner.IsReaderRunning());
    EXPECT_EQ(0, scanner.WaitReaderThreads());
    scanner.m_ProgressQueue.PostStatusText("x");
    scanner.m_CommandQueue.Post(new CMessageEnd);
    scanner.StopImageThreads();
    EXPECT_EQ(0, scanner.m_ProgressQueue.GetCount());
    EXPECT_EQ(0, scanner.m_CommandQueue.GetCount());
    EXPECT_EQ(nullptr, scanner.PeekProgress());
}

} // namespace

namespace {

TEST(ScanPipelineColour, ColourLineImageTakesThePlaneBytesAsStride)
{
    CScannerParvane scanner;
    tagSETTING& s = scanner.m_Setting;
    s.bDuplex = 1;
    s.nPixelsPerLine = 10;
    s.wBitsPerSample = 8;
    s.wImageType = 3;
    s.nBytesPerLine = BytesPerLine(10, 8, 3, TRUE);  // 3 planes of 20 bytes
    CMsgBuffer* block = new CMsgBuffer(130);
    scanner.m_RawQueue.Post(block);
    scanner.m_RawQueue.Post(new CMessageEnd);
    scanner.AssembleImageThread();
    delete scanner.m_ImageQueue.RemoveHead(FALSE);  // 8
    delete scanner.m_ImageQueue.RemoveHead(FALSE);  // 10
    std::unique_ptr<CMessage> m(scanner.m_ImageQueue.RemoveHead(FALSE));
    ASSERT_TRUE(m);
    ASSERT_EQ(MSGTYPE_IMAGE, m->GetType());
    CMessageImage* image = static_cast<CMessageImage*>(m.get());
    EXPECT_EQ(20, image->nWidth);
    EXPECT_EQ(20, image->nStride);
    EXPECT_EQ(60, image->GetLineBytes());
    EXPECT_EQ(2, image->nHeight);
    EXPECT_EQ(120, image->nDataSize);
    scanner.StopImageThreads();
}

} // namespace
