/*
 * Tests CMsgBuffer, the byte array behind data records. It covers zeroed sized construction and
 * big-endian field access, which ignores any field not fully inside the buffer. It also covers
 * SetData, Append, Sum, column averaging over whole rows and byte-pair swapping. Buffer fills from
 * an empty buffer by repeated Add, so its size is exactly the bytes listed.
 */
#include "MsgBuffer.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<BYTE> Bytes(const CByteArray& a)
{
    return std::vector<BYTE>(a.GetData(), a.GetData() + a.GetSize());
}

CMsgBuffer Buffer(std::initializer_list<BYTE> bytes)
{
    CMsgBuffer b;
    for (BYTE x : bytes)
        b.Add(x);
    return b;
}

} // namespace

TEST(CMsgBuffer, SizedConstructionIsZeroedRecordOfType5)
{
    CMsgBuffer b(7);
    EXPECT_EQ(std::vector<BYTE>(7, 0), Bytes(b));
    EXPECT_EQ(5, b.GetType());
    EXPECT_EQ(0, CMsgBuffer().GetSize());
}

TEST(CMsgBuffer, ReadsBigEndianFields)
{
    CMsgBuffer b = Buffer({0x12, 0x34, 0x56, 0x78, 0x9A, 0xFF});
    EXPECT_EQ(0x12, b.GetByte(0));
    EXPECT_EQ(0xFF, b.GetByte(5));
    // GetWord(3) reads bytes 3 and 4, 0x78 then 0x9A; GetDword(2) reads the four bytes from offset
    // 2.
    EXPECT_EQ(0x1234, b.GetWord(0));
    EXPECT_EQ(0x789A, b.GetWord(3));
    EXPECT_EQ(0x12345678u, b.GetDword(0));
    EXPECT_EQ(0x56789AFFu, b.GetDword(2));
}

struct SetCase {
    const char* name;
    // Every setter shares this signature, so one table drives them all.
    void (CMsgBuffer::*set)(INT_PTR, DWORD);
    INT_PTR offset;
    DWORD value;
    std::vector<BYTE> expected; // 8 bytes, neighbours preset to 0xEE
};

TEST(CMsgBuffer, WritesBigEndianFieldsAndOnlyTheirBytes)
{
    // Each setter keeps only the low bits its width holds: 0x1FF becomes 0xFF, 0xAB1234 becomes
    // 0x12 0x34, and 0xFF010203 becomes 01 02 03.
    const SetCase cases[] = {
        {"byte keeps low 8 bits", &CMsgBuffer::SetByte, 2, 0x1FF, {0xEE, 0xEE, 0xFF, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"word", &CMsgBuffer::SetWord, 1, 0xAB1234, {0xEE, 0x12, 0x34, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"24-bit at 5", &CMsgBuffer::SetUInt24, 5, 0xFF010203, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0x01, 0x02, 0x03}},
        {"dword at 0", &CMsgBuffer::SetDword, 0, 0x11223344, {0x11, 0x22, 0x33, 0x44, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"dword at end", &CMsgBuffer::SetDword, 4, 0xCAFEBABE, {0xEE, 0xEE, 0xEE, 0xEE, 0xCA, 0xFE, 0xBA, 0xBE}},
    };
    for (const SetCase& c : cases) {
        CMsgBuffer b(8);
        b.Fill(0xEE);
        (b.*c.set)(c.offset, c.value);
        EXPECT_EQ(c.expected, Bytes(b)) << c.name;
    }
}

TEST(CMsgBuffer, FieldsOutsideTheBufferAreNeitherReadNorWritten)
{
    CMsgBuffer b = Buffer({1, 2, 3, 4});
    // Each call needs a byte past offset 3 or before 0: the dword at 1 needs offsets 1 to 4, the
    // word at 3 needs 3 and 4, and the 24-bit field at -1 needs -1 to 1.
    b.SetDword(1, 0xFFFFFFFF);
    b.SetWord(3, 0xFFFF);
    b.SetUInt24(-1, 0xFFFFFF);
    b.SetByte(4, 0xFF);
    EXPECT_EQ((std::vector<BYTE>{1, 2, 3, 4}), Bytes(b));
    // Reads that run outside the buffer, or read an empty one, give 0 instead of partial values.
    EXPECT_EQ(0u, b.GetDword(1));
    EXPECT_EQ(0, b.GetWord(3));
    EXPECT_EQ(0, b.GetByte(-1));
    EXPECT_EQ(0, CMsgBuffer().GetByte(0));
    EXPECT_EQ(0x01020304u, b.GetDword(0));
}

TEST(CMsgBuffer, SetDataResizesAndCopies)
{
    CMsgBuffer b(100);
    b.Fill(0x55);
    const BYTE src[] = {9, 8, 7};
    b.SetData(src, 3);
    EXPECT_EQ((std::vector<BYTE>{9, 8, 7}), Bytes(b));
    // From inside itself: the source must survive the resize.
    CMsgBuffer c = Buffer({1, 2, 3, 4, 5, 6});
    // The source points into c itself, so the bytes must be taken before c is resized.
    c.SetData(c.GetData() + 2, 3);
    EXPECT_EQ((std::vector<BYTE>{3, 4, 5}), Bytes(c));
    // A null source with a length sizes the buffer and fills it with zeros.
    c.SetData(nullptr, 2);
    EXPECT_EQ((std::vector<BYTE>{0, 0}), Bytes(c));
}

TEST(CMsgBuffer, AppendReturnsOldSizeAndSumDoesNotWrapAtByte)
{
    CMsgBuffer b(300);
    b.Fill(0xFF);
    // Sum adds into a wide total: 300 bytes of 255 give 76500 instead of wrapping at a byte, and
    // appending 1 and 2 adds 3.
    EXPECT_EQ(300u * 255u, b.Sum());
    CMsgBuffer tail = Buffer({1, 2});
    // Append returns the offset where the tail begins, which is the old size.
    EXPECT_EQ(300, b.Append(tail));
    EXPECT_EQ(302, b.GetSize());
    EXPECT_EQ(300u * 255u + 3u, b.Sum());
    EXPECT_EQ(0u, CMsgBuffer().Sum());
}

TEST(CMsgBuffer, AverageColumnsRoundsHalvesUpAndIgnoresPartRow)
{
    // Rows of 3: {1,10,255}, {2,11,255}, {2,10,254}, {2,10,254}; then a part
    // row that must not count.
    CMsgBuffer b = Buffer({1, 10, 255, 2, 11, 255, 2, 10, 254, 2, 10, 254, 200, 200});
    CByteArray out;
    out.SetSize(3);
    // out's size sets the row width, here 3 columns. The 14 bytes make 4 whole rows, and the 2
    // bytes left over are skipped.
    b.AverageColumns(out);
    // 7/4 = 1.75 -> 2; 41/4 = 10.25 -> 10; 1018/4 = 254.5 -> 255.
    EXPECT_EQ((std::vector<BYTE>{2, 10, 255}), Bytes(out));

    CMsgBuffer odd = Buffer({1, 2});
    CByteArray one;
    one.SetSize(1);
    odd.AverageColumns(one);
    // With one column the rows are {1} and {2}: (1+2)/2 = 1.5, which rounds up to 2.
    EXPECT_EQ(2, one[0]); // 1.5 goes up
}

TEST(CMsgBuffer, AverageColumnsWithoutAWholeRowGivesZeros)
{
    CMsgBuffer b = Buffer({9, 9});
    CByteArray out;
    out.SetSize(3);
    out[0] = 7;
    // Two bytes fall short of one row of 3, so every column is written as 0, overwriting the 7.
    b.AverageColumns(out);
    EXPECT_EQ((std::vector<BYTE>{0, 0, 0}), Bytes(out));
    CByteArray none;
    b.AverageColumns(none); // no columns: nothing to do, no division
    EXPECT_EQ(0, none.GetSize());
}

TEST(CMsgBuffer, SwapWordsLeavesAnOddLastByte)
{
    CMsgBuffer b = Buffer({1, 2, 3, 4, 5});
    b.SwapWords();
    EXPECT_EQ((std::vector<BYTE>{2, 1, 4, 3, 5}), Bytes(b));
}
