#include "CString.h"
#include <gtest/gtest.h>

TEST(CString, Format)
{
    CString s;
    s.Format("%s-%04X-%d", "ab", 0x1f, -3);
    EXPECT_STREQ("ab-001F--3", s);
    // Longer than any fixed buffer a naive implementation would use.
    CString big;
    big.Format("%0600d", 7);
    EXPECT_EQ(600, big.GetLength());
}

TEST(CString, FindReplaceAndSlices)
{
    CString s("STI\\TARVO TX-K480II USB");
    EXPECT_EQ(0, s.Find("STI\\"));
    EXPECT_EQ(3, s.Find('\\'));
    EXPECT_EQ(-1, s.Find("K480II", 20));
    EXPECT_EQ(s.GetLength() - 4, s.ReverseFind(' '));
    EXPECT_STREQ("STI", s.Left(3));
    EXPECT_STREQ("USB", s.Right(3));
    EXPECT_STREQ("TARVO", s.Mid(4, 5));
    EXPECT_STREQ("", s.Mid(100));
    EXPECT_EQ(1, s.Replace("X", "xx"));
    EXPECT_STREQ("STI\\TARVO Txx-K480II USB", s);
}

TEST(CString, TrimCaseAndCompare)
{
    CString s("  Hello World \r\n");
    s.Trim();
    EXPECT_STREQ("Hello World", s);
    EXPECT_EQ(0, s.CompareNoCase("hello world"));
    EXPECT_NE(0, s.Compare("hello world"));
    s.MakeUpper();
    EXPECT_STREQ("HELLO WORLD", s);
    EXPECT_TRUE(s == "HELLO WORLD");
    CString t("xxabcxx");
    t.Trim("x");
    EXPECT_STREQ("abc", t);
}

TEST(CString, GetBufferReleaseBuffer)
{
    CString s;
    char* p = s.GetBuffer(16);
    strcpy(p, "abc");
    s.ReleaseBuffer();
    EXPECT_EQ(3, s.GetLength());
    EXPECT_STREQ("abc", s);
}

// Under code page 932 a trail byte may equal an ASCII letter or '\\'; the
// string must step over double-byte characters.
TEST(CString, DoubleByteCharactersUnderCodePage932)
{
    ASSERT_EQ(932u, GetACP()) << "this program runs under a Japanese locale";
    // 0x95 0x5C is one character whose trail byte is '\\'; 0x83 0x61 has 'a'.
    CString s("\x95\x5C" "a\x83\x61");
    EXPECT_EQ(-1, s.Find('\\'));
    EXPECT_EQ(2, s.Find('a'));
    s.MakeUpper();
    EXPECT_STREQ("\x95\x5C" "A\x83\x61", s);
    CString t("\x95\x5C");
    t.TrimRight('\\');
    EXPECT_EQ(2, t.GetLength());
}
