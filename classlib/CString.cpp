/*
 * Implements the ANSI string on top of one std::string, with positions counted in bytes. Searches,
 * replacements and case changes visit only character starts, which ScanChars finds by testing each
 * byte with IsDBCSLeadByte and stepping two bytes over a double-byte character. Lead-byte tests
 * and MultiByte conversion both use the ANSI code page. Bad arguments such as null pointers,
 * negative counts or starts past the end are clamped or answered with an empty or -1 result rather
 * than rejected.
 */
#include "CString.h"
#include "AfxCore.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
bool IsLead(char c)
{
    // IsDBCSLeadByte tests against the system ANSI code page, the same one the wide-string
    // conversion below uses.
    return IsDBCSLeadByte((BYTE)c) != FALSE;
}

// Calls fn(offset) for every character start of s, in order; stops when fn
// returns true and answers that offset, else -1.
template <class Fn>
int ScanChars(const std::string& s, size_t start, Fn fn)
{
    // i only ever lands on character starts, so a start offset that falls on a trail byte is never
    // matched itself; the next character start after it is the first one tested.
    size_t i = 0;
    while (i < s.size()) {
        if (i >= start && fn(i))
            return (int)i;
        // A lead byte in the last position has no trail byte and is taken as a single-byte
        // character, so i never steps past the end.
        i += (IsLead(s[i]) && i + 1 < s.size()) ? 2 : 1;
    }
    return -1;
}

} // namespace

CString::CString(const char* psz)
{
    // A null pointer leaves the string empty.
    if (psz)
        m_str = psz;
}

CString::CString(const char* pch, int nLength)
{
    // A null pointer or a length of zero or less gives an empty string; otherwise exactly nLength
    // bytes are copied, embedded NULs included.
    if (pch && nLength > 0)
        m_str.assign(pch, (size_t)nLength);
}

CString::CString(char ch, int nRepeat)
{
    // A repeat of zero or less gives an empty string.
    if (nRepeat > 0)
        m_str.assign((size_t)nRepeat, ch);
}

CString::CString(const wchar_t* pwsz)
{
    *this = pwsz;
}

CString& CString::operator=(const char* psz)
{
    // Assigning null empties the string rather than keeping the old text.
    if (psz)
        m_str = psz;
    else
        m_str.clear();
    return *this;
}

CString& CString::operator=(char ch)
{
    m_str.assign(1, ch);
    return *this;
}

CString& CString::operator=(const wchar_t* pwsz)
{
    m_str.clear();
    if (!pwsz || !*pwsz)
        return *this;
    // With a length of -1 the returned size counts the terminating NUL, so n is 1 for an empty
    // result and 0 on failure; only n > 1 has text to convert.
    int n = WideCharToMultiByte(CP_ACP, 0, pwsz, -1, nullptr, 0, nullptr, nullptr);
    if (n > 1) {
        std::vector<char> buf((size_t)n);
        WideCharToMultiByte(CP_ACP, 0, pwsz, -1, buf.data(), n, nullptr, nullptr);
        // assign from the NUL-terminated buffer drops the terminator that n counted.
        m_str.assign(buf.data());
    }
    return *this;
}

int CString::Compare(const char* psz) const
{
    // Null compares as the empty string, so an empty CString equals nullptr under operator==.
    return strcmp(m_str.c_str(), psz ? psz : "");
}

int CString::CompareNoCase(const char* psz) const
{
    // lstrcmpiA compares according to the user's locale, not byte by byte.
    return lstrcmpiA(m_str.c_str(), psz ? psz : "");
}

void CString::FormatV(const char* fmt, va_list args)
{
    if (!fmt) {
        m_str.clear();
        return;
    }
    va_list copy;
    // The sizing pass consumes a va_list, so it works on a copy and the original is still unread
    // for the real formatting below.
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    // Both an encoding error (negative) and an empty result (zero) leave the string empty.
    if (n <= 0) {
        m_str.clear();
        return;
    }
    // One byte more than n holds the NUL that vsnprintf always writes; only the n text bytes are
    // kept.
    std::vector<char> buf((size_t)n + 1);
    vsnprintf(buf.data(), buf.size(), fmt, args);
    m_str.assign(buf.data(), (size_t)n);
}

void CString::Format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    FormatV(fmt, args);
    va_end(args);
}

BOOL CString::LoadString(UINT nID)
{
    char buf[1024];
    // LoadStringA returns the number of characters copied without the terminator and truncates
    // text that does not fit, so at most 1023 characters are kept.
    int n = ::LoadStringA(AfxGetResourceHandle(), nID, buf, (int)sizeof buf);
    if (n <= 0) {
        m_str.clear();
        return FALSE;
    }
    m_str.assign(buf, (size_t)n);
    return TRUE;
}

int CString::Find(char ch, int nStart) const
{
    // A negative start searches from the beginning; a start beyond the end simply finds nothing.
    if (nStart < 0)
        nStart = 0;
    return ScanChars(m_str, (size_t)nStart, [&](size_t i) { return m_str[i] == ch; });
}

int CString::Find(const char* psz, int nStart) const
{
    // Unlike the single-character Find, a start beyond the length is rejected up front; a start
    // equal to the length is allowed and can only match an empty needle there.
    if (!psz || nStart < 0 || nStart > GetLength())
        return -1;
    size_t n = strlen(psz);
    // compare(i, n, psz) limits the comparison to the bytes left, so a needle running past the end
    // does not match; matches are tried only at character starts.
    return ScanChars(m_str, (size_t)nStart,
                     [&](size_t i) { return m_str.compare(i, n, psz) == 0; });
}

int CString::ReverseFind(char ch) const
{
    int last = -1;
    // The scan walks the whole string, remembering the last character start that equals ch, so a
    // trail byte with that value is never reported.
    ScanChars(m_str, 0, [&](size_t i) {
        if (m_str[i] == ch)
            last = (int)i;
        return false;
    });
    return last;
}

int CString::Replace(const char* pszOld, const char* pszNew)
{
    // An empty pattern would match everywhere, so it replaces nothing and answers 0.
    if (!pszOld || !*pszOld)
        return 0;
    std::string with = pszNew ? pszNew : "";
    size_t nOld = strlen(pszOld);
    std::string out;
    int count = 0;
    size_t i = 0;
    while (i < m_str.size()) {
        // Matches are tried only at character starts, and the scan resumes after the replaced
        // text, so replacements do not overlap: replacing "aa" in "aaa" gives one replacement and
        // keeps the last 'a'.
        if (m_str.compare(i, nOld, pszOld) == 0) {
            out += with;
            i += nOld;
            ++count;
            continue;
        }
        size_t step = (IsLead(m_str[i]) && i + 1 < m_str.size()) ? 2 : 1;
        out.append(m_str, i, step);
        i += step;
    }
    // The original contents are kept untouched when nothing matched.
    if (count)
        m_str.swap(out);
    return count;
}

int CString::Replace(char chOld, char chNew)
{
    int count = 0;
    // Only character starts are compared, so a trail byte equal to chOld is left as it is.
    ScanChars(m_str, 0, [&](size_t i) {
        if (m_str[i] == chOld) {
            m_str[i] = chNew;
            ++count;
        }
        return false;
    });
    return count;
}

int CString::Remove(char ch)
{
    std::string out;
    int count = 0;
    size_t i = 0;
    while (i < m_str.size()) {
        size_t step = (IsLead(m_str[i]) && i + 1 < m_str.size()) ? 2 : 1;
        // A double-byte character is always copied whole, even when its lead byte equals ch.
        if (step == 1 && m_str[i] == ch)
            ++count;
        else
            out.append(m_str, i, step);
        i += step;
    }
    m_str.swap(out);
    return count;
}

int CString::Delete(int nIndex, int nCount)
{
    if (nIndex < 0)
        nIndex = 0;
    // erase clamps a count running past the end, so Delete(3, 100) on "abcdef" leaves "abc" and
    // returns 3.
    if (nCount > 0 && nIndex < GetLength())
        m_str.erase((size_t)nIndex, (size_t)nCount);
    return GetLength();
}

CString& CString::MakeUpper()
{
    // Only ASCII letters at character starts are changed, so neither trail bytes nor
    // locale-specific letters are touched.
    ScanChars(m_str, 0, [&](size_t i) {
        if (m_str[i] >= 'a' && m_str[i] <= 'z')
            m_str[i] = (char)(m_str[i] - 'a' + 'A');
        return false;
    });
    return *this;
}

CString& CString::MakeLower()
{
    ScanChars(m_str, 0, [&](size_t i) {
        if (m_str[i] >= 'A' && m_str[i] <= 'Z')
            m_str[i] = (char)(m_str[i] - 'A' + 'a');
        return false;
    });
    return *this;
}

namespace {
// Exactly the six ASCII whitespace characters; no locale is consulted.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
} // namespace

CString& CString::TrimLeft()
{
    size_t i = 0;
    while (i < m_str.size() && IsSpace(m_str[i]))
        ++i;
    m_str.erase(0, i);
    return *this;
}

CString& CString::TrimLeft(char ch)
{
    size_t i = 0;
    while (i < m_str.size() && m_str[i] == ch)
        ++i;
    m_str.erase(0, i);
    return *this;
}

CString& CString::TrimLeft(const char* pszSet)
{
    if (!pszSet)
        return *this;
    size_t i = 0;
    // The m_str[i] test stops at an embedded NUL, because strchr would otherwise find the set's
    // terminator and count NUL as a member.
    while (i < m_str.size() && m_str[i] && strchr(pszSet, m_str[i]))
        ++i;
    m_str.erase(0, i);
    return *this;
}

// Trailing trims walk forward so a trail byte that looks like the trimmed
// character is not cut from its double-byte character.
template <class Pred>
static void TrimRightIf(std::string& s, Pred pred)
{
    // keep ends just after the last character that must stay; every double-byte character counts
    // as one to keep, so its trail byte is never tested against pred.
    size_t keep = 0;
    size_t i = 0;
    while (i < s.size()) {
        size_t step = (IsLead(s[i]) && i + 1 < s.size()) ? 2 : 1;
        if (step == 2 || !pred(s[i]))
            keep = i + step;
        i += step;
    }
    // For "ab  " keep ends at 2 and the two trailing spaces are erased; for an all-space string
    // keep stays 0 and the result is empty.
    s.erase(keep);
}

CString& CString::TrimRight()
{
    TrimRightIf(m_str, IsSpace);
    return *this;
}

CString& CString::TrimRight(char ch)
{
    TrimRightIf(m_str, [ch](char c) { return c == ch; });
    return *this;
}

CString& CString::TrimRight(const char* pszSet)
{
    if (pszSet)
        TrimRightIf(m_str, [pszSet](char c) { return c && strchr(pszSet, c) != nullptr; });
    return *this;
}

CString CString::Left(int n) const
{
    if (n <= 0)
        return CString();
    // substr clamps a count beyond the length, so Left(10) of "abc" is "abc".
    return CString(m_str.substr(0, (size_t)n));
}

CString CString::Mid(int nFirst) const
{
    // A negative start counts as 0 here too, so the count is the whole remainder from the clamped
    // start.
    return Mid(nFirst, GetLength() - (nFirst < 0 ? 0 : nFirst));
}

CString CString::Mid(int nFirst, int nCount) const
{
    if (nFirst < 0)
        nFirst = 0;
    if (nCount <= 0 || nFirst >= GetLength())
        return CString();
    return CString(m_str.substr((size_t)nFirst, (size_t)nCount));
}

CString CString::Right(int n) const
{
    if (n <= 0)
        return CString();
    // Asking for the whole string or more returns a copy of it.
    if (n >= GetLength())
        return *this;
    return CString(m_str.substr(m_str.size() - (size_t)n));
}

char* CString::GetBuffer(int nMinLength)
{
    // The buffer only grows: a smaller nMinLength keeps the current text and its length, and the
    // new bytes are zero.
    if (nMinLength > GetLength())
        m_str.resize((size_t)nMinLength, '\0');
    return &m_str[0];
}

char* CString::GetBufferSetLength(int nLength)
{
    m_str.resize(nLength > 0 ? (size_t)nLength : 0, '\0');
    return &m_str[0];
}

// Length -1 cuts at the first NUL written into the buffer; an explicit length larger than the
// buffer is clamped to it, so this only ever shortens.
void CString::ReleaseBuffer(int nNewLength)
{
    if (nNewLength < 0)
        nNewLength = (int)strlen(m_str.c_str());
    if ((size_t)nNewLength > m_str.size())
        nNewLength = (int)m_str.size();
    m_str.resize((size_t)nNewLength);
}

// Each concatenation copies the left operand and then appends, so the operands are never changed.
CString operator+(const CString& a, const CString& b) { CString r(a); r += b; return r; }
CString operator+(const CString& a, const char* b) { CString r(a); r += b; return r; }
CString operator+(const char* a, const CString& b) { CString r(a); r += b; return r; }
CString operator+(const CString& a, char b) { CString r(a); r += b; return r; }
CString operator+(char a, const CString& b) { CString r(a); r += b; return r; }
