// The page's resource lookup: which languages are tried, and how long a
// string may be.
#include "LanguageResources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring Resource(UINT id)
{
    LPWSTR p = LoadResString(GetModuleHandleW(NULL), id);
    std::wstring s = p ? p : L"(missing)";
    if (p)
        LocalFree(p);
    return s;
}

}  // namespace

TEST(ResourceLookup, UserLanguageThenPrimaryThenEnglish)
{
    struct Case {
        LANGID user, primary;
    } cases[] = {{0x041D, 0x041D}, {0x0807, 0x0407}, {0x0411, 0x0411}, {0x0C0A, 0x040A}, {0x0804, 0x0404}};
    for (const Case& c : cases) {
        LANGID out[3];
        // For each case the second candidate keeps the primary-language bits (the low 10) and has
        // sublanguage 1 in the top 6 bits. For example, 0x0C0A has sublanguage 3 and yields
        // 0x040A, while a language already at sublanguage 1 simply repeats.
        LanguageCandidates(c.user, out);
        EXPECT_EQ(c.user, out[0]);
        EXPECT_EQ(c.primary, out[1]);
        EXPECT_EQ(1033, out[2]);
    }
}

TEST(ResourceLookup, PageTemplateByLanguage)
{
    HMODULE h = GetModuleHandleW(NULL);
    struct Case {
        LANGID user, found;
    } cases[] = {{0x041D, 1033}, {0x0807, 1031}, {0x0411, 1041}, {0x0C0A, 3082}, {0x080A, 1034}, {0x0416, 1046},
                 {0x0816, 1046}, {0x0425, 1033}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        const DLGTEMPLATE* found = FindDialogTemplate(h, 109, c.user);
        // Resource type 5 is the dialog type. Locking the copy stored under the expected language
        // and comparing addresses shows which template the lookup picked: 0x080A lands on 1034,
        // and 0x0425 falls through to 1033.
        HRSRC r = FindResourceExW(h, MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(109), c.found);
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(LockResource(LoadResource(h, r)), (const void*)found);
    }
    // An id with no template in any candidate gives null.
    EXPECT_EQ(nullptr, FindDialogTemplate(h, 4242, 1033));
}

TEST(ResourceLookup, StringsOfEveryLanguageDifferFromEnglish)
{
    HMODULE h = GetModuleHandleW(NULL);
    const LANGID languages[] = {1028, 1031, 1034, 1036, 1040, 1041, 1042, 1043, 1046, 1049, 1054, 1066, 2052, 3082};
    for (UINT id : {102u, 103u, 104u, 200u, 201u, 202u, 203u}) {
        WCHAR english[1024];
        ASSERT_GT(LoadStringByLanguage(h, id, 1033, english, 1024), 0);
        for (LANGID language : languages) {
            SCOPED_TRACE(testing::Message() << id << " in " << language);
            WCHAR text[1024];
            ASSERT_GT(LoadStringByLanguage(h, id, language, text, 1024), 0);
            // A text that differs from the English one shows the language has its own entry rather
            // than a fallback.
            EXPECT_STRNE(english, text);
        }
        WCHAR missing[8];
        EXPECT_EQ(0, LoadStringByLanguage(h, 204, 1033, missing, 8));
    }
}

TEST(ResourceLookup, LongStringsGrowTheBufferUpTo1024Characters)
{
    EXPECT_EQ(std::wstring(29, L'x'), Resource(5001));
    EXPECT_EQ(std::wstring(30, L'y'), Resource(5002));
    std::wstring cut = Resource(5000);
    // The string is longer than the largest buffer, so it comes back as 1023 characters plus the
    // terminator. The prefix check shows the start is what is kept.
    EXPECT_EQ(1023u, cut.size());
    EXPECT_EQ(L"000000010002", cut.substr(0, 12));
    EXPECT_EQ(L"(missing)", Resource(4242));
}

TEST(ResourceLookup, NoTableInAnyCandidateFallsBackToThePlainLoad)
{
    WCHAR text[64];
    EXPECT_GT(LoadStringByLanguage(GetModuleHandleW(NULL), 6000, 1033, text, 64), 0);
    // Id 6000 exists only in another language's table, so the plain load still returns that text.
    EXPECT_STREQ(L"only in Swedish", text);
}
