// Images, strips of line images and their memory.
#include "Image.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

// Writes first, first+1, ... into every byte of the data, wrapping past 255, so each byte's
// position can be read back from its value.
void FillBytes(CImage& image, BYTE first)
{
    for (int i = 0; i < image.nDataSize; ++i)
        image.pBits[i] = (BYTE)(first + i);
}

TEST(ImageDescriptor, DefaultIsEmptyWithItsSizeAndPlaneLayout)
{
    CImage image;
    EXPECT_EQ(sizeof(tagOVNIMAGEINFO2), image.dwSize);
    EXPECT_EQ(nullptr, image.pBits);
    EXPECT_EQ(1, image.nLayout);
    EXPECT_EQ(0, image.nWidth);
    EXPECT_EQ(0, image.nHeight);
    EXPECT_EQ(0, image.nDataSize);
    EXPECT_EQ(FALSE, image.m_bInvertPalette);
#if !defined(_WIN64)
    // 68 is checked only in 32-bit builds, where pointers take 4 bytes; the descriptor's size
    // differs in 64-bit builds.
    EXPECT_EQ(68u, image.dwSize);
#endif
}

TEST(ImageCreate, LinePitchByLayout)
{
    struct Case {
        int layout, samples, stride, pitch;
    } cases[] = {{1, 3, 200, 600}, {0, 3, 200, 200}, {2, 3, 200, -1}, {1, 1, 16, 16}, {0, 1, 16, 16}};
    for (const Case& c : cases) {
        CImage image;
        image.nLayout = c.layout;
        image.nSamplesPerPixel = c.samples;
        image.nStride = c.stride;
        EXPECT_EQ(c.pitch, image.GetLineBytes()) << "layout " << c.layout;
    }
}

TEST(ImageCreate, AllocatesLinePitchTimesHeight)
{
    struct Case {
        int width, stride, height, bits, samples, layout;
        BOOL ok;
        int bytes;
    } cases[] = {
        {100, 100, 0, 8, 1, 1, TRUE, 0},        // no lines: no memory
        {10, 16, 3, 12, 1, 1, TRUE, 48},        // grey: stride × height
        {10, 16, 3, 12, 3, 1, TRUE, 144},       // colour planes: pitch × height
        {10, 30, 3, 8, 3, 0, TRUE, 90},         // interleaved: stride × height
        {10, 30, 3, 8, 3, 2, FALSE, 0},         // no line pitch
        {10, 16, -1, 8, 1, 1, FALSE, 0},
    };
    for (const Case& c : cases) {
        CImage image;
        // The descriptor's fields are checked after failed calls too, so Create records width,
        // stride, bits and samples even when it then refuses the size.
        EXPECT_EQ(c.ok, image.Create(c.width, c.stride, c.height, c.bits, c.samples, c.layout))
            << c.width << "x" << c.height << " layout " << c.layout;
        EXPECT_EQ(c.bytes, image.nDataSize);
        EXPECT_EQ(c.bytes == 0, image.pBits == nullptr);
        EXPECT_EQ(c.width, image.nWidth);
        EXPECT_EQ(c.stride, image.nStride);
        EXPECT_EQ(c.bits, image.nBitsPerSample);
        EXPECT_EQ(c.samples, image.nSamplesPerPixel);
    }
}

TEST(ImageCreate, CreateLikeKeepsTheStrideAndTheResolutions)
{
    // A colour image of planes has a line pitch of three strides; the copy
    // has the same lines, not lines three times as long.
    struct Case {
        int samples, layout, stride, pitch;
    } cases[] = {{3, 1, 16, 48}, {1, 1, 16, 16}, {3, 0, 48, 48}, {1, 0, 16, 16}};
    for (const Case& c : cases) {
        CImage a;
        ASSERT_TRUE(a.Create(10, c.stride, 4, 8, c.samples, c.layout));
        a.SetResolution(300);
        a.m_bInvertPalette = TRUE;
        CImage b;
        ASSERT_TRUE(b.CreateLike(a));
        EXPECT_EQ(c.stride, b.nStride) << c.samples << " layout " << c.layout;
        EXPECT_EQ(c.pitch, b.GetLineBytes()) << c.samples << " layout " << c.layout;
        EXPECT_EQ(a.nDataSize, b.nDataSize) << c.samples << " layout " << c.layout;
        EXPECT_EQ(c.pitch * 4, b.nDataSize);
        // The pixel's offset within the data is the same in both, so stride, layout and pitch are
        // all carried over.
        EXPECT_EQ(a.GetPixelPtr(5, 3) - a.pBits, b.GetPixelPtr(5, 3) - b.pBits);
        EXPECT_EQ(c.layout, b.nLayout);
        EXPECT_EQ(c.samples, b.nSamplesPerPixel);
        EXPECT_EQ(300, b.nXResolution);
        EXPECT_EQ(300, b.nYResolution);
        EXPECT_TRUE(b.m_bInvertPalette);
    }
    CImage b;
    b.SetResolution(200, 100);
    EXPECT_EQ(200, b.nXResolution);
    EXPECT_EQ(100, b.nYResolution);
}

TEST(ImageCreate, ReshapeKeepsMemoryThatHoldsTheNewLines)
{
    CImage image;
    ASSERT_TRUE(image.Create(10, 16, 8, 8, 3, 1));  // 384 bytes
    image.SetResolution(300);
    BYTE* memory = image.pBits;
    image.pBits[0] = 0x77;
    // Pitch 10 × 3 = 30 by 4 lines is 120 bytes, under the 384 already held, so the block is kept
    // and only the descriptor changes.
    ASSERT_TRUE(image.Reshape(20, 10, 4, 12, 3, 1));  // 120 bytes: they fit
    EXPECT_EQ(memory, image.pBits) << "the same memory";
    EXPECT_EQ(0x77, image.pBits[0]) << "not cleared";
    EXPECT_EQ(120, image.nDataSize);
    EXPECT_EQ(20, image.nWidth);
    EXPECT_EQ(10, image.nStride);
    EXPECT_EQ(4, image.nHeight);
    EXPECT_EQ(12, image.nBitsPerSample);
    EXPECT_EQ(0, image.nXResolution) << "the descriptor starts again";
    // 100 × 10 = 1000 bytes exceed the 384-byte block, so the memory grows to exactly the new
    // size.
    ASSERT_TRUE(image.Reshape(10, 100, 10, 8, 1, 0));  // 1000 bytes: more than it holds
    EXPECT_EQ(1000, image.nDataSize);
    EXPECT_EQ(1000u, image.Memory().GetSize());
    ASSERT_TRUE(image.Reshape(10, 100, 0, 8, 1, 0));
    EXPECT_EQ(nullptr, image.pBits) << "no lines, no memory, as Create";
    EXPECT_EQ(0, image.nDataSize);
    EXPECT_FALSE(image.Reshape(10, 100, 3, 8, 1, 2)) << "a layout without a line pitch";
}

TEST(ImageCreate, FreeRestoresTheDefault)
{
    CImage image;
    ASSERT_TRUE(image.Create(10, 10, 10, 8, 1, 0));
    // Free releases the data and returns every checked field to the default descriptor, layout 1
    // included.
    image.Free();
    EXPECT_EQ(nullptr, image.pBits);
    EXPECT_EQ(0, image.nDataSize);
    EXPECT_EQ(1, image.nLayout);
    EXPECT_EQ(0, image.nWidth);
}

TEST(ImagePixels, PixelPtrAndColumn)
{
    CImage image;
    ASSERT_TRUE(image.Create(5, 5, 4, 8, 1, 0));
    FillBytes(image, 0);
    // For interleaved grey a pixel sits at y × stride + x: 2 × 5 + 3 = 13.
    EXPECT_EQ(image.pBits + 2 * 5 + 3, image.GetPixelPtr(3, 2));
    CMemoryBlock column;
    ASSERT_TRUE(image.GetColumn(column, 3));
    ASSERT_EQ(4u, column.GetSize());
    const BYTE want[] = {3, 8, 13, 18};
    EXPECT_EQ(0, memcmp(want, column.GetData(), 4)) << "byte 3 of every line, top line first";
}

TEST(ImagePixels, ColumnOnlyOfEightBitGreyInsideTheLine)
{
    struct Case {
        int bits, samples, x;
        BOOL ok;
    } cases[] = {{8, 1, 0, TRUE}, {8, 1, 4, TRUE}, {8, 1, 5, FALSE}, {8, 1, -1, FALSE}, {12, 1, 0, FALSE},
                 {8, 3, 0, FALSE}};
    // GetColumn accepts only 8-bit one-sample images and x from 0 to width - 1; x = 5 on a width
    // of 5 is one past the line.
    for (const Case& c : cases) {
        CImage image;
        ASSERT_TRUE(image.Create(5, 5, 2, c.bits, c.samples, 0));
        CMemoryBlock column;
        EXPECT_EQ(c.ok, image.GetColumn(column, c.x)) << c.bits << " bits " << c.samples << " samples x " << c.x;
    }
}

TEST(ImageMove, MoveTakesTheMemoryAndLeavesTheSourceEmpty)
{
    CImage a;
    ASSERT_TRUE(a.Create(10, 10, 3, 8, 1, 0));
    a.SetResolution(300);
    BYTE* bits = a.pBits;
    CImage b;
    ASSERT_TRUE(b.MoveFrom(a));
    EXPECT_EQ(bits, b.pBits) << "moved, not copied";
    EXPECT_EQ(30, b.nDataSize);
    EXPECT_EQ(300, b.nXResolution);
    // The block's header records which CMemoryBlock owns the data, so a move must rewrite it to
    // name the destination.
    EXPECT_EQ(&b.Memory(), b.Memory().GetHeaderOwner()) << "the header names the new owner";
    EXPECT_EQ(sizeof(tagOVNIMAGEINFO2), a.dwSize);
    EXPECT_EQ(1, a.nLayout);
    EXPECT_EQ(nullptr, a.pBits);
    EXPECT_EQ(0u, a.Memory().GetSize());
}

TEST(MessageImage, IsRecordTypeSevenAndDeletesThroughEitherBase)
{
    // 3 lines of pitch 16 (layout 1, one sample) give 48 bytes.
    CMessageImage* image = new CMessageImage(10, 16, 3, 12, 1, 1);
    EXPECT_EQ(7, image->GetType());
    EXPECT_EQ(48, image->nDataSize);
    CMessage* asRecord = image;
    // Deleting through either base pointer must reach the full destructor, so both bases need
    // virtual destructors.
    delete asRecord;
    CImage* asImage = new CMessageImage(10, 16, 3, 12, 1, 1);
    delete asImage;
    CMessageImage empty;
    EXPECT_EQ(nullptr, empty.pBits);
}

TEST(ImageStrip, JoinsPiecesInOrder)
{
    CImageStrip strip;
    EXPECT_TRUE(strip.IsEmpty());
    CImage a, b;
    ASSERT_TRUE(a.Create(10, 16, 3, 12, 1, 1));
    ASSERT_TRUE(b.Create(10, 16, 5, 12, 1, 1));
    a.SetResolution(300);
    FillBytes(a, 0);
    FillBytes(b, 100);
    // Append moves each piece in and leaves the source empty; the strip keeps summed height and
    // data size and the first piece's descriptor, but no memory of its own.
    ASSERT_TRUE(strip.Append(a));
    ASSERT_TRUE(strip.Append(b));
    EXPECT_EQ(nullptr, a.pBits) << "pieces are moved in";
    EXPECT_EQ(2, strip.GetPieceCount());
    EXPECT_EQ(8, strip.nHeight);
    // 3 × 16 + 5 × 16 = 128 bytes.
    EXPECT_EQ(128, strip.nDataSize);
    EXPECT_EQ(16, strip.nStride);
    EXPECT_EQ(300, strip.nXResolution);
    EXPECT_EQ(nullptr, strip.pBits);

    CImage page;
    // Join copies the pieces top to bottom into one page and then empties the strip.
    ASSERT_TRUE(strip.Join(page));
    EXPECT_EQ(8, page.nHeight);
    EXPECT_EQ(128, page.nDataSize);
    EXPECT_EQ(300, page.nXResolution);
    for (int i = 0; i < 48; ++i)
        ASSERT_EQ((BYTE)i, page.pBits[i]);
    for (int i = 0; i < 80; ++i)
        ASSERT_EQ((BYTE)(100 + i), page.pBits[48 + i]);
    EXPECT_TRUE(strip.IsEmpty());
    EXPECT_EQ(0, strip.nHeight);
    EXPECT_EQ(0, strip.nDataSize);
}

TEST(ImageStrip, EmptyPiecesAndEmptyStrip)
{
    CImageStrip strip;
    CImage none;
    // TakeFirst on an empty strip fails, while Join of an empty strip succeeds with nothing to
    // copy.
    EXPECT_FALSE(strip.TakeFirst(none));
    CImage page;
    EXPECT_TRUE(strip.Join(page)) << "nothing to copy";
    CImage empty;
    ASSERT_TRUE(empty.Create(100, 100, 0, 8, 1, 1));
    // A piece with no lines still counts as a piece, and TakeFirst hands it back with its width.
    ASSERT_TRUE(strip.Append(empty));
    EXPECT_EQ(1, strip.GetPieceCount());
    EXPECT_EQ(0, strip.nHeight);
    CImage first;
    ASSERT_TRUE(strip.TakeFirst(first));
    EXPECT_EQ(100, first.nWidth);
    EXPECT_EQ(0, first.nHeight);
    EXPECT_EQ(0, strip.GetPieceCount());
}

TEST(ImageStrip, JoinFailsWhenAPieceDoesNotFit)
{
    // A piece wider than the first one would run past the page.
    CImageStrip strip;
    CImage a, b;
    ASSERT_TRUE(a.Create(10, 16, 2, 8, 1, 1));
    ASSERT_TRUE(b.Create(10, 64, 2, 8, 1, 1));
    ASSERT_TRUE(strip.Append(a));
    ASSERT_TRUE(strip.Append(b));
    CImage page;
    // b's stride of 64 makes its lines four times the first piece's 16 bytes, so Join refuses
    // instead of copying past the page.
    EXPECT_FALSE(strip.Join(page));
}

TEST(ImageStrip, DestructorDiscardsRemainingPieces)
{
    auto* strip = new CImageStrip;
    for (int i = 0; i < 3; ++i) {
        CImage piece;
        ASSERT_TRUE(piece.Create(10, 10, 10, 8, 1, 1));
        strip->Append(piece);
    }
    CImage* asImage = strip;
    // Deleting through CImage* must reach the strip's destructor, which frees the three pieces
    // still held.
    delete asImage;
}

TEST(MemoryBlock, GrowShrinkRelease)
{
    CMemoryBlock block;
    ASSERT_TRUE(block.SetSize(10));
    EXPECT_EQ(CMemoryBlock::KindHeap, block.GetKind());
    EXPECT_EQ(&block, block.GetHeaderOwner());
    for (int i = 0; i < 10; ++i)
        block.GetData()[i] = (BYTE)(i + 1);
    ASSERT_TRUE(block.SetSize(20));
    EXPECT_EQ(20u, block.GetSize());
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(i + 1, block.GetData()[i]) << "growth keeps the old bytes";
    BYTE* before = block.GetData();
    // Shrinking keeps the pointer and the capacity; only SetSize(0) releases the memory and
    // returns the kind to none.
    ASSERT_TRUE(block.SetSize(5));
    EXPECT_EQ(before, block.GetData()) << "shrinking keeps the memory";
    EXPECT_EQ(5u, block.GetSize());
    EXPECT_GE(block.GetCapacity(), 20u);
    ASSERT_TRUE(block.SetSize(0));
    EXPECT_EQ(nullptr, block.GetData());
    EXPECT_EQ(0u, block.GetSize());
    EXPECT_EQ(0u, block.GetCapacity());
    EXPECT_EQ(CMemoryBlock::KindNone, block.GetKind());
}

TEST(MemoryBlock, AboveOneMiBFromVirtualMemory)
{
    struct Case {
        SIZE_T size;
        int kind;
    } cases[] = {{0x100000 - sizeof(void*), CMemoryBlock::KindHeap},
                 {0x100000, CMemoryBlock::KindVirtual},
                 {3 * 0x100000 + 1, CMemoryBlock::KindVirtual}};
    // The threshold is on the request: one pointer's width below 1 MiB still comes from the heap,
    // and 1 MiB or more from virtual memory.
    for (const Case& c : cases) {
        CMemoryBlock block;
        ASSERT_TRUE(block.SetSize(c.size));
        EXPECT_EQ(c.kind, block.GetKind()) << c.size;
        if (c.kind == CMemoryBlock::KindVirtual) {
            // The usable capacity is one pointer short of a multiple of 64 KiB.
            EXPECT_EQ(0u, (block.GetCapacity() + sizeof(void*)) % 0x10000) << "whole 64 KiB granules";
        }
        // Writing the last requested byte checks that the whole size is usable.
        block.GetData()[c.size - 1] = 1;
    }
}

TEST(MemoryBlock, AttemptsShrinkWithPhysicalMemory)
{
    struct Case {
        ULONGLONG mib;
        int attempts;
    } cases[] = {{64, 12}, {127, 12}, {128, 12}, {1024, 10}, {2048, 6}, {4096, 3}, {65536, 3}};
    // The attempt count falls as physical memory grows: 12 up to 128 MiB, 10 at 1 GiB, 6 at 2 GiB
    // and 3 from 4 GiB up.
    for (const Case& c : cases)
        EXPECT_EQ(c.attempts, CMemoryBlock::AttemptsForMemory(c.mib)) << c.mib << " MiB";
}

TEST(MemoryBlock, FailedGrowthLeavesTheBlock)
{
    // A delay of 0 lets the failing requests below give up without waiting between attempts; the
    // last line puts the delay back at 5000.
    CMemoryBlock::SetRetryDelay(0);
    CMemoryBlock block;
    ASSERT_TRUE(block.SetSize(10));
    block.GetData()[0] = 42;
    // Neither request can be met, and a failed SetSize must leave the size and the bytes as they
    // were.
    EXPECT_FALSE(block.SetSize(~(SIZE_T)0 - 2));
    EXPECT_FALSE(block.SetSize(~(SIZE_T)0 / 2));
    EXPECT_EQ(10u, block.GetSize());
    EXPECT_EQ(42, block.GetData()[0]);
    CImage image;
    // 0x10000 × 0x8000 = 0x80000000 bytes, one past the largest int, so Create refuses before
    // allocating.
    EXPECT_FALSE(image.Create(0x10000, 0x10000, 0x8000, 8, 1, 0)) << "past the 32-bit data size";
    CMemoryBlock::SetRetryDelay(5000);
}

TEST(MemoryBlock, ReleasedLargeBlocksServeTheNextAllocation)
{
    // 5 MiB: no other test of this program keeps a block of that size.
    const SIZE_T size = 5 * 0x100000;
    BYTE* first = nullptr;
    {
        CMemoryBlock a;
        ASSERT_TRUE(a.SetSize(size));
        first = a.GetData();
        first[size - 1] = 7;
    }
    CMemoryBlock b;
    ASSERT_TRUE(b.SetSize(size - 100));
    // The 5 MiB block freed at the end of the scope above serves a request 100 bytes smaller, and
    // its header now names b.
    EXPECT_EQ(first, b.GetData()) << "the block released before";
    EXPECT_EQ(&b, b.GetHeaderOwner()) << "owned by its new block";
    EXPECT_EQ(CMemoryBlock::KindVirtual, b.GetKind());
    EXPECT_GE(b.GetCapacity(), size - 100);
    b.SetSize(0);
    // Not for a request of less than half its size, nor of another kind.
    CMemoryBlock small;
    // size / 2 - 0x10000 is under half the released block, so it gets other memory.
    ASSERT_TRUE(small.SetSize(size / 2 - 0x10000));
    EXPECT_NE(first, small.GetData());
    CMemoryBlock heap;
    // 0x80000 bytes is 512 KiB, below the 1 MiB threshold, so it is a heap request and cannot take
    // a released virtual block.
    ASSERT_TRUE(heap.SetSize(0x80000));
    EXPECT_EQ(CMemoryBlock::KindHeap, heap.GetKind());
    EXPECT_NE(first, heap.GetData());
}

TEST(MemoryBlock, MoveRewritesTheOwner)
{
    CMemoryBlock a, b;
    ASSERT_TRUE(a.SetSize(16));
    BYTE* data = a.GetData();
    b.MoveFrom(a);
    EXPECT_EQ(data, b.GetData());
    EXPECT_EQ(&b, b.GetHeaderOwner());
    EXPECT_EQ(nullptr, a.GetData());
    EXPECT_EQ(0u, a.GetSize());
}

} // namespace
