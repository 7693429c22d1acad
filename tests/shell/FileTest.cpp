/*
 * Exercises CFile and CStdioFile on scratch files. The tests cover open and write failures
 * reported through heap-allocated CFileException objects that carry the system error, as well as
 * seeking, length, and the create and share flags. They also cover how CStdioFile splits and
 * writes lines in text and binary mode. Most cases read the bytes back with ReadAll after closing.
 */
#include "File.h"
#include "StdioFile.h"
#include "TestFiles.h"
#include <gtest/gtest.h>
#include <cstring>

TEST(CFile, OpenFailureCarriesSystemError)
{
    ScratchFile path("missing.bin");
    CFile f;
    // When given an exception pointer, Open reports through it and returns false instead of
    // throwing.
    CFileException e;
    EXPECT_FALSE(f.Open(path, CFile::modeRead, &e));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, e.m_lOsError);
    EXPECT_EQ(CFileException::fileNotFound, e.m_cause);
    EXPECT_FALSE(f.IsOpen());

    // The opening constructor throws the same on the heap.
    CFileException* thrown = nullptr;
    try {
        CFile g(path, CFile::modeRead);
    } catch (CFileException* p) {
        thrown = p;
    }
    ASSERT_NE(nullptr, thrown);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, thrown->m_lOsError);
    EXPECT_STREQ(path, thrown->m_strFileName);
    // The thrown object lives on the heap and is freed through its Delete method.
    thrown->Delete();
}

TEST(CFile, WriteSeekReadLengthAndTruncate)
{
    ScratchFile path("rw.bin");
    CFile f;
    ASSERT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeReadWrite));
    f.Write("0123456789", 10);
    EXPECT_EQ(10u, f.GetLength());
    EXPECT_EQ(3u, f.Seek(3, CFile::begin));
    char buf[8] = {};
    EXPECT_EQ(4u, f.Read(buf, 4));
    EXPECT_STREQ("3456", buf);
    EXPECT_EQ(7u, f.GetPosition());
    // Moving back 2 from the end of the 10-byte file gives position 8, leaving "89" to read.
    EXPECT_EQ(8u, f.Seek(-2, CFile::end));
    EXPECT_EQ(2u, f.Read(buf, sizeof(buf)));
    EXPECT_EQ(0u, f.Read(buf, sizeof(buf))); // end of file is not an error
    // Cuts the file to "0123", which is what ReadAll sees after Close.
    f.SetLength(4);
    EXPECT_EQ(4u, f.GetLength());
    f.Flush();
    f.Close();
    EXPECT_EQ("0123", ReadAll(path));
}

TEST(CFile, CreateTruncatesUnlessNoTruncate)
{
    ScratchFile path("trunc.bin");
    WriteAll(path, "old");
    {
        // modeNoTruncate keeps "old" and SeekToEnd appends after it. The second open, without that
        // flag, empties the file.
        CFile f(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        f.SeekToEnd();
        f.Write("+new", 4);
    }
    EXPECT_EQ("old+new", ReadAll(path));
    {
        CFile f(path, CFile::modeCreate | CFile::modeWrite);
        f.Write("x", 1);
    }
    EXPECT_EQ("x", ReadAll(path));
}

TEST(CFile, WriteToReadOnlyHandleThrowsWithSystemError)
{
    ScratchFile path("ro.bin");
    WriteAll(path, "abc");
    CFile f(path, CFile::modeRead);
    CFileException* thrown = nullptr;
    try {
        f.Write("x", 1);
    } catch (CFileException* p) {
        thrown = p;
    }
    ASSERT_NE(nullptr, thrown);
    // Only a nonzero system error is required, not a particular code.
    EXPECT_NE(0, thrown->m_lOsError);
    thrown->Delete();
    f.Close();
    EXPECT_EQ("abc", ReadAll(path));
}

TEST(CFile, ShareDenyWriteKeepsOtherWritersOut)
{
    ScratchFile path("share.bin");
    CFile first(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite);
    CFile second;
    CFileException e;
    // The first handle denies writers, so this write open fails with a sharing violation even
    // though it shares everything itself.
    EXPECT_FALSE(second.Open(path, CFile::modeWrite | CFile::shareDenyNone, &e));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, e.m_lOsError);
    EXPECT_EQ(CFileException::sharingViolation, e.m_cause);
    // Readers are still let in.
    CFile reader;
    EXPECT_TRUE(reader.Open(path, CFile::modeRead | CFile::shareDenyNone));
}

struct LineCase {
    const char* name;
    std::string bytes;
    UINT flags;
    std::vector<std::string> lines;
};

TEST(CStdioFile, ReadStringSplitsLinesByMode)
{
    // In text mode a CR ends a line only when LF follows, a last line without a line end is still
    // returned, and an empty file gives no lines. Binary mode splits on LF alone and keeps the CR.
    const LineCase cases[] = {
        {"crlf text", "l1\r\nl2\r\n", CFile::typeText, {"l1", "l2"}},
        {"lf text", "l1\nl2", CFile::typeText, {"l1", "l2"}},
        {"lone cr stays", "a\rb\r\nc", CFile::typeText, {"a\rb", "c"}},
        {"empty lines", "\r\n\r\nx\r\n", CFile::typeText, {"", "", "x"}},
        {"binary keeps cr", "l1\r\nl2\n", CFile::typeBinary, {"l1\r", "l2"}},
        {"empty file", "", CFile::typeText, {}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFile path("lines.txt");
        WriteAll(path, c.bytes);
        CStdioFile f(path, CFile::modeRead | c.flags);
        std::vector<std::string> got;
        CString line;
        while (f.ReadString(line))
            got.push_back(line.str());
        EXPECT_EQ(c.lines, got);
    }
}

TEST(CStdioFile, LineEndAcrossReadAheadBoundary)
{
    // The CR falls on the last byte of the first 4096-byte read-ahead.
    std::string first(4095, 'a');
    ScratchFile path("boundary.txt");
    WriteAll(path, first + "\r\nsecond\r\n");
    CStdioFile f(path, CFile::modeRead);
    CString line;
    ASSERT_TRUE(f.ReadString(line));
    // The whole 4095-byte line comes back. The position, 4095 + 2 = 4097, lies past CR LF even
    // though the LF sat in the next read-ahead block.
    EXPECT_EQ(4095, line.GetLength());
    EXPECT_EQ(4097u, f.GetPosition());
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_STREQ("second", line);
    EXPECT_FALSE(f.ReadString(line));
}

TEST(CStdioFile, ReadStringIntoBufferKeepsLineFeedAndBounds)
{
    ScratchFile path("buf.txt");
    WriteAll(path, "abcdefgh\r\nxy\r\n");
    CStdioFile f(path, CFile::modeRead);
    char buf[5];
    memset(buf, 'Z', sizeof(buf));
    // With 5 bytes, each call takes at most 4 characters plus a terminator. So "abcdefgh" arrives
    // in two pieces, and its CR LF then comes alone as "\n".
    ASSERT_NE(nullptr, f.ReadString(buf, sizeof(buf)));
    EXPECT_STREQ("abcd", buf); // cut, terminated inside the buffer
    ASSERT_NE(nullptr, f.ReadString(buf, sizeof(buf)));
    EXPECT_STREQ("efgh", buf);
    ASSERT_NE(nullptr, f.ReadString(buf, sizeof(buf)));
    EXPECT_STREQ("\n", buf);
    ASSERT_NE(nullptr, f.ReadString(buf, sizeof(buf)));
    EXPECT_STREQ("xy\n", buf);
    EXPECT_EQ(nullptr, f.ReadString(buf, sizeof(buf)));
}

TEST(CStdioFile, WriteStringExpandsLineFeedsInTextModeOnly)
{
    ScratchFile text("w.txt");
    {
        CStdioFile f(text, CFile::modeCreate | CFile::modeWrite);
        // Text mode writes each LF as CR LF, while typeBinary writes the bytes unchanged.
        f.WriteString("a\nb\n");
    }
    EXPECT_EQ("a\r\nb\r\n", ReadAll(text));

    ScratchFile bin("w.bin");
    {
        CStdioFile f(bin, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        f.WriteString("a\nb\n");
    }
    EXPECT_EQ("a\nb\n", ReadAll(bin));
}

TEST(CStdioFile, WriteAfterReadLandsAtTheLogicalPosition)
{
    ScratchFile path("mixed.txt");
    WriteAll(path, "one\r\ntwo\r\nthree\r\n");
    CStdioFile f(path, CFile::modeReadWrite);
    CString line;
    ASSERT_TRUE(f.ReadString(line));
    // After reading "one" the logical position is 5, just past its CR LF, so the write overwrites
    // "two" even though more was read ahead.
    f.WriteString("TWO");
    f.Close();
    EXPECT_EQ("one\r\nTWO\r\nthree\r\n", ReadAll(path));
}
