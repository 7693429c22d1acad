#pragma once
// .LOC fixtures written from wide literals, as the files are UTF-16.
#include "Localization.h"
#include "FileHelpers.h"
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

// The file image: UTF-16LE, lines joined with the given line end.
inline std::string LocBytes(const std::wstring& text, bool bom = true, const wchar_t* eol = L"\r\n")
{
    std::wstring joined;
    for (wchar_t c : text) {
        if (c == L'\n')
            joined += eol;
        else
            joined += c;
    }
    std::string bytes;
    if (bom)
        bytes += "\xFF\xFE";
    for (wchar_t c : joined) {
        bytes += (char)(c & 0xFF);
        bytes += (char)((c >> 8) & 0xFF);
    }
    return bytes;
}

inline void WriteBytes(const char* path, const std::string& data)
{
    ASSERT_TRUE(WriteWholeFile(path, data)) << path;
}

// The ANSI form of a wide text (code page 932 in this program).
inline CString Ansi(const wchar_t* w)
{
    return CString(w);
}

// Each test starts with an empty table and a known language.
class LocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetLocText().Clear();
        SetCurrentLanguage(1031);
    }
    void TearDown() override { GetLocText().Clear(); }
    void Load(const std::wstring& text, bool bom = true, const wchar_t* eol = L"\r\n")
    {
        std::string bytes = LocBytes(text, bom, eol);
        ASSERT_TRUE(GetLocText().LoadFromMemory(bytes.data(), bytes.size()));
    }
};

// The service tool's kind of file: comments, a language block, entries.
extern const wchar_t kToolLoc[];
