#pragma once
// Translation of every text the tool shows, through the .LOC table: a
// UTF-16 file with a language block ("1033=English", then "<id>=<name>"
// lines) and entry blocks ("English=<text>", then "<name>=<translation>"
// lines), each ended by an empty line. A text without a translation for
// the current language is shown in English.
//
// Translations are data, never printf formats: pass them as the text of a
// message or a window, not as the format of Format or DebugLog.
#include "CByteArray.h"
#include "CString.h"
#include <cstddef>
#include <windows.h>
#include <vector>

// The file's bytes (byte-order mark dropped, two zero bytes appended) and
// a read cursor that hands out its lines.
class CLocRaw : public CByteArray {
public:
    // Whole file; FALSE when it cannot be opened or read, or is empty.
    BOOL ReadFile(const char* pszPath);
    // Takes the bytes of a file image (for files read elsewhere).
    void SetContents(const void* pData, size_t nBytes);
    // Next line in the ANSI code page, without CR or LF characters; a line
    // ends at LF (a lone CR does not end it). FALSE at the end.
    BOOL ReadLine(CString& rLine);
    void Rewind() { m_nCursor = 0; }

private:
    INT_PTR m_nCursor = 0; // byte offset of the next line
};

// The loaded table. Safe to use from several threads: workers translate
// progress texts while the user-interface thread translates dialogs.
class CLocText {
public:
    CLocText() = default;
    CLocText(const CLocText&) = delete;
    CLocText& operator=(const CLocText&) = delete;

    // Replaces the table by one file; FALSE (table unchanged) when the file
    // cannot be opened or read or is empty.
    BOOL Load(const char* pszPath);
    // Same from a file image in memory.
    BOOL LoadFromMemory(const void* pData, size_t nBytes);
    void Clear();
    bool IsEmpty() const;
    INT_PTR GetLineCount() const;
    INT_PTR GetLanguageCount() const;

    // Exact id, else the primary language with sub-language 1, else the
    // first listed id of the same primary language, else "".
    CString GetLanguageName(UINT nLangId) const;
    // The translation, or the text itself.
    CString Translate(const char* pszText, UINT nLangId) const;

private:
    struct Table {
        std::vector<UINT> ids;
        std::vector<CString> names; // same order as ids
        std::vector<CString> lines; // every kept line, file order
    };
    static void BuildTable(CLocRaw& raw, Table& t);
    void Replace(CLocRaw& raw);
    CString NameOf(const Table& t, UINT nLangId) const;

    mutable SRWLOCK m_lock = SRWLOCK_INIT;
    Table m_table;
};

// The process-wide table (constructed on first use, so it is ready before
// the application object's constructor needs it).
CLocText& GetLocText();

void SetCurrentLanguage(UINT nLangId);
UINT GetCurrentLanguage();

// Tries "<application name>.LOC" in the current directory, ".\ServiceTool.LOC"
// and "<Windows folder>\Molvex\ServiceTool.LOC"; TRUE when one was loaded.
BOOL LoadLocTable();

// Length of the translation in the current language; loads the table first
// while it holds no line.
int GetTranslatedLength(const char* pszText);
// Copies the translation into the caller's buffer, cut to cchBuffer - 1
// bytes (never inside a double-byte character), and returns the buffer.
char* TranslateText(char* pszBuffer, size_t cchBuffer, const char* pszText);
template <size_t N>
char* TranslateText(char (&buffer)[N], const char* pszText)
{
    return TranslateText(buffer, N, pszText);
}
// The translation as a string (loads the table like GetTranslatedLength).
CString TranslateString(const char* pszText);

// The dialog font: "MS Sans Serif/8" through the table. The face is the
// part before the first "/", the point size the number after it (8 when
// there is none).
extern const char* const kDialogFontKey;
CString GetFontFaceName(const char* pszFontKey);
int GetFontPointSize(const char* pszFontKey);
CString GetTranslatedFontKey();
