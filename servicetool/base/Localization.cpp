/*
 * Loads the UTF-16 .LOC table and answers translations from it. CLocRaw holds the file's bytes and
 * hands out lines. BuildTable turns those lines into a list of kept lines plus the id and name
 * pairs of the language block. Replace swaps the finished table in under an exclusive SRW lock,
 * while readers hold a shared one. Translate maps the language id to a name through NameOf, finds
 * the text's "English=" line and scans that block for the name. The free functions keep the
 * current language, try the usual places for the file, and copy or split the results.
 */
#include "Localization.h"
#include "File.h"
#include "WinApp.h"
#include <cstdlib>
#include <cstring>
#include <windows.h>

const char* const kDialogFontKey = "MS Sans Serif/8";

namespace {

// The user's default language until the application sets it.
volatile LONG g_nCurrentLanguage = -1;

class SharedLock {
public:
    explicit SharedLock(SRWLOCK* p) : m_p(p) { AcquireSRWLockShared(m_p); }
    ~SharedLock() { ReleaseSRWLockShared(m_p); }
private:
    SRWLOCK* m_p;
};

class ExclusiveLock {
public:
    explicit ExclusiveLock(SRWLOCK* p) : m_p(p) { AcquireSRWLockExclusive(m_p); }
    ~ExclusiveLock() { ReleaseSRWLockExclusive(m_p); }
private:
    SRWLOCK* m_p;
};

// Text before the first "=", or the whole line when it has none.
CString KeyOf(const CString& line)
{
    int eq = line.Find('=');
    return eq < 0 ? line : line.Left(eq);
}

} // namespace

// ---------------------------------------------------------------------------
// CLocRaw

BOOL CLocRaw::ReadFile(const char* pszPath)
{
    CFile file;
    if (!file.Open(pszPath, CFile::modeRead | CFile::shareDenyWrite))
        return FALSE;
    try {
        ULONGLONG len = file.GetLength();
        // A .LOC file is a few hundred kilobytes; refuse anything absurd
        // rather than trying to hold it.
        if (len == 0 || len > 64u * 1024 * 1024)
            return FALSE;
        std::vector<BYTE> data((size_t)len);
        UINT got = file.Read(data.data(), (UINT)len);
        file.Close();
        if (got == 0)
            return FALSE;
        SetContents(data.data(), got);
    } catch (CFileException* e) {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

void CLocRaw::SetContents(const void* pData, size_t nBytes)
{
    const BYTE* p = (const BYTE*)pData;
    if (nBytes >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        p += 2;
        nBytes -= 2;
    }
    // For an even byte count, the two appended zero bytes form a zero unit after the text, so
    // ReadLine stops there.
    SetSize((INT_PTR)nBytes + 2);
    if (nBytes)
        memcpy(GetData(), p, nBytes);
    SetAt((INT_PTR)nBytes, 0);
    SetAt((INT_PTR)nBytes + 1, 0);
    m_nCursor = 0;
}

BOOL CLocRaw::ReadLine(CString& rLine)
{
    // The text ends at the first zero unit (at the latest the appended one).
    const BYTE* data = GetData();
    INT_PTR units = GetSize() / 2;
    INT_PTR i = m_nCursor / 2;
    auto unit = [&](INT_PTR k) { return (wchar_t)(data[2 * k] | (data[2 * k + 1] << 8)); };
    if (i >= units || unit(i) == 0)
        return FALSE;

    std::wstring w;
    while (i < units) {
        wchar_t c = unit(i);
        // A zero unit is not consumed, so every later call returns FALSE.
        if (c == 0)
            break;
        ++i;
        // The LF is consumed, so an empty line returns TRUE with an empty string; those empty
        // lines end the blocks that BuildTable and Translate scan.
        if (c == L'\n')
            break;
        // A CR is dropped wherever it appears in the line, not only before the LF.
        if (c != L'\r')
            w += c;
    }
    m_nCursor = i * 2;
    rLine = w.c_str();
    return TRUE;
}

// ---------------------------------------------------------------------------
// CLocText

void CLocText::BuildTable(CLocRaw& raw, Table& t)
{
    CString line;
    raw.Rewind();
    while (raw.ReadLine(line)) {
        // Comment lines are dropped altogether, while empty lines are kept because they end
        // blocks.
        if (!line.IsEmpty() && (line[0] == '\'' || line[0] == ';'))
            continue;
        // Turning "\n", "\t" and "\"" into real characters lets an entry line equal a source text
        // that contains them, since Translate compares whole lines.
        if (line.Find('\\') >= 0) {
            line.Replace("\\n", "\n");
            line.Replace("\\t", "\t");
            line.Replace("\\\"", "\"");
        }
        t.lines.push_back(line);
    }

    // Without a "1033=English" line, first stays past the end and no language is listed.
    size_t first = t.lines.size();
    for (size_t k = 0; k < t.lines.size(); ++k) {
        if (t.lines[k] == "1033=English") {
            first = k;
            break;
        }
    }
    for (size_t k = first; k < t.lines.size() && !t.lines[k].IsEmpty(); ++k) {
        const CString& l = t.lines[k];
        // The "1033=English" line itself is included, so 1033 maps to "English". A key that is not
        // a number parses as 0 and is skipped. "1031=Deutsch" gives id 1031 with the name
        // "Deutsch".
        UINT id = (UINT)strtoul(KeyOf(l), nullptr, 10);
        if (id == 0)
            continue;
        int eq = l.Find('=');
        t.ids.push_back(id);
        t.names.push_back(eq < 0 ? CString() : l.Mid(eq + 1));
    }
}

void CLocText::Replace(CLocRaw& raw)
{
    // Parsed outside the lock so translating threads wait only for the swap.
    Table t;
    BuildTable(raw, t);
    // Only the move happens under the lock; a failed Load never gets here, so the old table stays
    // in place.
    ExclusiveLock lock(&m_lock);
    m_table = std::move(t);
}

BOOL CLocText::Load(const char* pszPath)
{
    CLocRaw raw;
    if (!raw.ReadFile(pszPath))
        return FALSE;
    Replace(raw);
    return TRUE;
}

BOOL CLocText::LoadFromMemory(const void* pData, size_t nBytes)
{
    if (!pData || nBytes == 0)
        return FALSE;
    CLocRaw raw;
    raw.SetContents(pData, nBytes);
    Replace(raw);
    return TRUE;
}

void CLocText::Clear()
{
    ExclusiveLock lock(&m_lock);
    m_table = Table();
}

bool CLocText::IsEmpty() const
{
    SharedLock lock(&m_lock);
    return m_table.lines.empty();
}

INT_PTR CLocText::GetLineCount() const
{
    SharedLock lock(&m_lock);
    return (INT_PTR)m_table.lines.size();
}

INT_PTR CLocText::GetLanguageCount() const
{
    SharedLock lock(&m_lock);
    return (INT_PTR)m_table.ids.size();
}

CString CLocText::NameOf(const Table& t, UINT nLangId) const
{
    for (size_t k = 0; k < t.ids.size(); ++k)
        if (t.ids[k] == nLangId)
            return t.names[k];
    // Keeps the low ten bits and sets the sub-language to 1: 2055 (0x807) gives 0x407, that is
    // 1031.
    UINT primaryDefault = (nLangId & 0x3FF) | 0x400;
    for (size_t k = 0; k < t.ids.size(); ++k)
        if (t.ids[k] == primaryDefault)
            return t.names[k];
    // The last resort is the first listed id whose low ten bits match, whatever its sub-language.
    for (size_t k = 0; k < t.ids.size(); ++k)
        if ((t.ids[k] & 0x3FF) == (nLangId & 0x3FF))
            return t.names[k];
    return CString();
}

CString CLocText::GetLanguageName(UINT nLangId) const
{
    SharedLock lock(&m_lock);
    return NameOf(m_table, nLangId);
}

CString CLocText::Translate(const char* pszText, UINT nLangId) const
{
    CString text(pszText);
    SharedLock lock(&m_lock);
    const Table& t = m_table;
    CString name = NameOf(t, nLangId);
    // An unlisted language has no name; it must not match lines that merely
    // begin with "=".
    if (name.IsEmpty())
        return text;
    CString head = "English=" + text;
    size_t k = 0;
    // The search starts at the first line, so the first "English=" line equal to the text is the
    // one used.
    while (k < t.lines.size() && t.lines[k] != head)
        ++k;
    if (k == t.lines.size())
        return text;
    // Only the lines up to the next empty line belong to this entry. With the name "Deutsch",
    // "English=Cancel" followed by "Deutsch=Abbrechen" gives "Abbrechen", while a line "Deutsch="
    // gives back "Cancel".
    for (++k; k < t.lines.size() && !t.lines[k].IsEmpty(); ++k) {
        const CString& l = t.lines[k];
        if (l.Find('=') >= 0 && KeyOf(l) == name) {
            CString rest = l.Mid(name.GetLength() + 1);
            return rest.IsEmpty() ? text : rest;
        }
    }
    return text;
}

CLocText& GetLocText()
{
    static CLocText table;
    return table;
}

// ---------------------------------------------------------------------------
// Free functions

void SetCurrentLanguage(UINT nLangId)
{
    // Any thread may set it; GetCurrentLanguage reads it without a lock.
    InterlockedExchange(&g_nCurrentLanguage, (LONG)nLangId);
}

UINT GetCurrentLanguage()
{
    LONG id = g_nCurrentLanguage;
    // The initial -1 means unset, so the user's default language id is used until a language is
    // set.
    return id < 0 ? (UINT)GetUserDefaultLangID() : (UINT)id;
}

BOOL LoadLocTable()
{
    CLocText& table = GetLocText();
    const char* app = AfxGetAppName();
    if (app && *app) {
        CString own(app);
        own += ".LOC";
        // A failed Load leaves the current table in place, and the next location is tried.
        if (table.Load(own))
            return TRUE;
    }
    if (table.Load(".\\ServiceTool.LOC"))
        return TRUE;
    char dir[MAX_PATH] = {};
    UINT n = GetWindowsDirectoryA(dir, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
        CString path(dir);
        path += "\\Molvex\\ServiceTool.LOC";
        if (table.Load(path))
            return TRUE;
    }
    return FALSE;
}

int GetTranslatedLength(const char* pszText)
{
    return TranslateString(pszText).GetLength();
}

char* TranslateText(char* pszBuffer, size_t cchBuffer, const char* pszText)
{
    // Unlike TranslateString, this does not load the table when it is empty.
    if (!pszBuffer || cchBuffer == 0)
        return pszBuffer;
    CString t = GetLocText().Translate(pszText, GetCurrentLanguage());
    size_t n = (size_t)t.GetLength();
    if (n > cchBuffer - 1) {
        // Cut before a lead byte that would lose its trail byte.
        size_t i = 0;
        // Walks whole characters and stops before one that would not fit: with cchBuffer 4, "ab"
        // followed by a double-byte character keeps only "ab".
        while (i < cchBuffer - 1) {
            size_t w = IsDBCSLeadByte((BYTE)t[(int)i]) ? 2 : 1;
            if (i + w > cchBuffer - 1)
                break;
            i += w;
        }
        n = i;
    }
    memcpy(pszBuffer, t.GetString(), n);
    pszBuffer[n] = '\0';
    return pszBuffer;
}

CString TranslateString(const char* pszText)
{
    if (GetLocText().IsEmpty())
        LoadLocTable();
    return GetLocText().Translate(pszText, GetCurrentLanguage());
}

CString GetFontFaceName(const char* pszFontKey)
{
    CString key(pszFontKey);
    int slash = key.Find('/');
    return slash < 0 ? key : key.Left(slash);
}

int GetFontPointSize(const char* pszFontKey)
{
    CString key(pszFontKey);
    int slash = key.Find('/');
    if (slash < 0)
        return 8;
    // "Face/10" gives 10; an empty or non-numeric size after the slash gives 0 from atoi.
    return atoi(key.Mid(slash + 1));
}

CString GetTranslatedFontKey()
{
    // The key itself passes through the table, so a language can name another face and size for
    // its dialogs.
    return TranslateString(kDialogFontKey);
}
