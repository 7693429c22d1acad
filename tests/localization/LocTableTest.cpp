/*
 * Checks the translation table loaded from UTF-16 .LOC images: lookups for the current language,
 * language fallback, byte order marks and line ends, comment lines and lone carriage returns,
 * format characters kept as text, TranslateText within its buffer, font keys, and finding the file
 * in the current directory. Each test starts from the fixture's cleared table with language 1031.
 * Load parses an image built in memory. The last two tests make a scratch folder the current
 * directory, so that lookups and Load look for files there.
 */
#include "LocFixture.h"
#include "WinApp.h"
#include <gtest/gtest.h>
#include <cstring>

TEST_F(LocTest, TranslatesForTheCurrentLanguage)
{
    Load(kToolLoc);
    // Each case sets its language, then checks the translation. It also checks that
    // GetTranslatedLength equals the expected CString's length, which is the byte length of the
    // code page 932 form, so the 1041 case counts two bytes per character.
    struct Case {
        UINT lang;
        const char* english;
        CString expected;
    } cases[] = {
        {1031, "Hello", "Hallo"},
        {1041, "Hello", Ansi(L"こんにちは")},
        {3079, "Hello", "Servus"},
        {1036, "Hello", "Hello"},             // block lacks French
        {1031, "Only in French", "Only in French"}, // later blocks' German lines do not count
        {1036, "Only in French", "Seulement"},
        {1031, "Empty German", "Empty German"},     // empty translation
        {1031, "No such entry", "No such entry"},
        {1031, "Commented", "Commented"},           // its header is a comment
        {1031, "Two\nLines", "Zwei\nZeilen\tmit \"Tab\""},
        {1033, "Hello", "Hello"},
        {1031, "Hello again", "Hallo nochmal"},     // last line, no line end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lang << " " << c.english);
        SetCurrentLanguage(c.lang);
        EXPECT_STREQ(c.expected, TranslateString(c.english));
        EXPECT_EQ(c.expected.GetLength(), GetTranslatedLength(c.english));
    }
}

TEST_F(LocTest, LanguageFallsBackToPrimaryThenFirstVariantThenEnglish)
{
    Load(kToolLoc);
    CLocText& t = GetLocText();
    EXPECT_STREQ("German", t.GetLanguageName(0x0407));
    EXPECT_STREQ("German", t.GetLanguageName(0x0807)); // Swiss German: default sub-language
    EXPECT_STREQ("Austrian", t.GetLanguageName(0x0C07));
    EXPECT_STREQ("", t.GetLanguageName(0x0419));
    EXPECT_EQ(5, t.GetLanguageCount()); // 0=Nobody is skipped
    SetCurrentLanguage(0x0807);
    EXPECT_STREQ("Hallo", TranslateString("Hello"));
    SetCurrentLanguage(0x0419); // not listed at all: English
    EXPECT_STREQ("Hello", TranslateString("Hello"));

    // Without the default sub-language: the first listed variant.
    Load(L"1033=English\n5127=Liechtenstein\n3079=Austrian\n\nEnglish=Hello\nAustrian=Servus\n"
         L"Liechtenstein=Hoi\n");
    EXPECT_STREQ("Liechtenstein", t.GetLanguageName(0x0807));
    SetCurrentLanguage(0x0807);
    EXPECT_STREQ("Hoi", TranslateString("Hello"));
}

TEST_F(LocTest, ByteOrderMarkAndLineEndsDoNotMatter)
{
    struct Form {
        bool bom;
        const wchar_t* eol;
    } forms[] = {{true, L"\r\n"}, {false, L"\r\n"}, {true, L"\n"}, {false, L"\n"}};
    for (const Form& f : forms) {
        SCOPED_TRACE(testing::Message() << "bom " << f.bom << " crlf " << (f.eol[0] == L'\r'));
        Load(kToolLoc, f.bom, f.eol);
        // All four forms must give the same line count and the same lookups, including the last
        // entry, which has no line end.
        EXPECT_EQ(45, GetLocText().GetLineCount());
        EXPECT_STREQ("Hallo", TranslateString("Hello"));
        EXPECT_STREQ("Hallo nochmal", TranslateString("Hello again"));
    }
}

TEST_F(LocTest, CommentsAndLoneCarriageReturns)
{
    // Lines starting with ';' or '\'' are dropped, so only one line is left.
    Load(L";English=Gone\n'German=Gone\nEnglish=Kept\n");
    EXPECT_EQ(1, GetLocText().GetLineCount());
    // A blank before the semicolon makes it an ordinary line.
    Load(L" ;English=Kept\nEnglish=Kept\n");
    EXPECT_EQ(2, GetLocText().GetLineCount());
    // A lone CR ends no line and is dropped.
    Load(L"1033=English\n1031=German\n\nEnglish=Lone\rCR\nGerman=Ein\rzeln\n");
    EXPECT_EQ(5, GetLocText().GetLineCount());
    EXPECT_STREQ("Einzeln", TranslateString("LoneCR"));
}

TEST_F(LocTest, WithoutTheEnglishLanguageLineEverythingStaysEnglish)
{
    // Without a 1033=English line no language is listed, so the German line translates nothing.
    Load(L"1031=German\n\nEnglish=Hello\nGerman=Hallo\n");
    EXPECT_EQ(0, GetLocText().GetLanguageCount());
    EXPECT_STREQ("Hello", TranslateString("Hello"));
}

TEST_F(LocTest, FormatCharactersInATranslationAreShownAsText)
{
    Load(kToolLoc);
    EXPECT_STREQ("%s%s%s%n%d", TranslateString("Progress"));
    char buf[64];
    EXPECT_STREQ("%s%s%s%n%d", TranslateText(buf, "Progress"));
    SetCurrentLanguage(1041);
    EXPECT_STREQ(Ansi(L"%s進行%n"), TranslateString("Progress"));
}

TEST_F(LocTest, TranslateTextStaysInsideTheBuffer)
{
    Load(kToolLoc);
    SetCurrentLanguage(1041);
    // Five double-byte characters take 10 bytes, so n + 1 bytes hold the text and its terminator
    // exactly.
    int n = GetTranslatedLength("Hello");
    ASSERT_EQ(10, n); // five double-byte characters
    std::vector<char> exact((size_t)n + 1);
    EXPECT_STREQ(Ansi(L"こんにちは"), TranslateText(exact.data(), exact.size(), "Hello"));

    // Too small: cut before a character that would not fit whole.
    char small[8];
    memset(small, '#', sizeof(small));
    // A size of 6 leaves room for 5 bytes and the terminator. Two characters use 4 bytes, and the
    // third would need 2 more, so the text stops at 4 bytes. small[6] staying '#' shows nothing
    // was written past the given size.
    TranslateText(small, 6, "Hello");
    EXPECT_STREQ(Ansi(L"こん"), small);
    EXPECT_EQ('#', small[6]);
    char one[1] = {'#'};
    // With a one-byte array, only the terminator fits.
    TranslateText(one, "Hello");
    EXPECT_EQ('\0', one[0]);
}

TEST_F(LocTest, FontKeyGivesFaceAndPointSize)
{
    struct Case {
        const char* key;
        const char* face;
        int size;
    } cases[] = {
        {"MS Sans Serif/8", "MS Sans Serif", 8},
        {"Tahoma/10", "Tahoma", 10},
        {"Tahoma", "Tahoma", 8},
        {"A/B/12", "A", 0},
    };
    // The face is the text before the first '/'. With no '/', the size is 8. With a second '/',
    // the size parses as 0.
    for (const Case& c : cases) {
        EXPECT_STREQ(c.face, GetFontFaceName(c.key)) << c.key;
        EXPECT_EQ(c.size, GetFontPointSize(c.key)) << c.key;
    }
    Load(kToolLoc);
    EXPECT_STREQ("Tahoma/10", GetTranslatedFontKey());
    SetCurrentLanguage(0x0419);
    EXPECT_STREQ("MS Sans Serif/8", GetTranslatedFontKey());
}

namespace {

// A scratch folder made the current directory for one test.
class CurrentFolder {
public:
    // The folder is the temp path plus "loc_" and the process id, so each process gets its own
    // folder.
    CurrentFolder()
    {
        char temp[MAX_PATH + 1] = {};
        GetTempPathA(MAX_PATH, temp);
        m_path.Format("%sloc_%lu", temp, (unsigned long)GetCurrentProcessId());
        CreateDirectoryA(m_path, nullptr);
        GetCurrentDirectoryA(MAX_PATH, m_old);
        SetCurrentDirectoryA(m_path);
    }
    // Only the two .LOC names the tests write are deleted, because RemoveDirectoryA needs an empty
    // folder.
    ~CurrentFolder()
    {
        SetCurrentDirectoryA(m_old);
        DeleteFileA(m_path + "\\K480IITool.LOC");
        DeleteFileA(m_path + "\\ServiceTool.LOC");
        RemoveDirectoryA(m_path);
    }

private:
    CString m_path;
    char m_old[MAX_PATH + 1] = {};
};

} // namespace

TEST_F(LocTest, TableIsFoundBesideTheProgramAndProbedUntilFound)
{
    CurrentFolder here;
    // The application's name gives the file name K480IITool.LOC, which is looked for first.
    CWinApp app("K480IITool");
    EXPECT_STREQ("Hello", TranslateString("Hello")); // no file yet
    EXPECT_TRUE(GetLocText().IsEmpty());

    WriteBytes("ServiceTool.LOC", LocBytes(L"1033=English\n1031=German\n\nEnglish=Hello\nGerman=Servicetool\n"));
    // An empty table is probed again on each lookup, so the file written after the first lookup is
    // found. The expected 11 is the length of "Servicetool".
    EXPECT_EQ(11, GetTranslatedLength("Hello")); // probed again, found
    EXPECT_STREQ("Servicetool", TranslateString("Hello"));

    // The application's own file comes first.
    GetLocText().Clear();
    // ServiceTool.LOC still exists, yet the application's own file wins.
    WriteBytes("K480IITool.LOC", LocBytes(L"1033=English\n1031=German\n\nEnglish=Hello\nGerman=Eigene\n"));
    EXPECT_STREQ("Eigene", TranslateString("Hello"));

    // Once loaded the table is not reloaded.
    DeleteFileA("K480IITool.LOC");
    EXPECT_STREQ("Eigene", TranslateString("Hello"));
}

TEST_F(LocTest, EmptyOrMissingFileIsRefused)
{
    CurrentFolder here;
    // A missing file and a zero-length file are both refused, and the table stays empty.
    EXPECT_FALSE(GetLocText().Load("ServiceTool.LOC"));
    WriteBytes("ServiceTool.LOC", "");
    EXPECT_FALSE(GetLocText().Load("ServiceTool.LOC"));
    EXPECT_TRUE(GetLocText().IsEmpty());
}
