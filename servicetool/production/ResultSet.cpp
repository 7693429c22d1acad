/*
 * Keeps the result lines in the inherited string list, and every change or read holds the set's
 * own lock. Record replaces a key's line by first removing every line that begins with the key, so
 * one key keeps one line. Lookup, AllOK and Text only read the list.
 */
#include "ResultSet.h"

#include <cstring>

namespace {

// Record and Lookup both put this after the key, so they build the same prefix.
const char kResultTag[] = ".result=";

bool BeginsWith(const CString& line, const CString& key)
{
    // Only the key's length of bytes is compared, so a line shorter than the key never matches.
    return line.GetLength() >= key.GetLength() &&
           std::memcmp((LPCSTR)line, (LPCSTR)key, (size_t)key.GetLength()) == 0;
}

} // namespace

CResultSet::CResultSet()
    : CStringList(10)
{
}

CResultSet::~CResultSet() = default;

void CResultSet::RemoveKey(const CString& strKey)
{
    if (strKey.IsEmpty())
        return;
    CCritSectLock lock(*this);
    for (POSITION pos = GetHeadPosition(); pos;) {
        POSITION cur = pos;
        // GetNext has already moved pos past this line, so removing cur leaves the walk valid.
        if (BeginsWith(GetNext(pos), strKey))
            RemoveAt(cur);
    }
}

void CResultSet::Record(const CString& strKey, LPCSTR lpszValue)
{
    CCritSectLock lock(*this);
    // Record's lock is held across the removal and the append, so no reader sees the key without
    // its line in between.
    RemoveKey(strKey);
    AddTail(strKey + kResultTag + (lpszValue ? lpszValue : ""));
}

void CResultSet::Clear()
{
    CCritSectLock lock(*this);
    RemoveAll();
}

CString CResultSet::Lookup(const CString& strKey)
{
    CString prefix = strKey + kResultTag;
    CCritSectLock lock(*this);
    for (POSITION pos = GetHeadPosition(); pos;) {
        const CString& line = GetNext(pos);
        if (BeginsWith(line, prefix))
            return line.Mid(prefix.GetLength());
    }
    return CString();
}

BOOL CResultSet::AllOK()
{
    CCritSectLock lock(*this);
    for (POSITION pos = GetHeadPosition(); pos;) {
        const CString& line = GetNext(pos);
        // A line without "=" is skipped. For "Feed.result=NG" the text after the first "=" is
        // "NG", so the set is not OK.
        int eq = line.Find('=');
        if (eq < 0)
            continue;
        if (line.Mid(eq + 1) == "NG")
            return FALSE;
    }
    return TRUE;
}

CString CResultSet::Text()
{
    CString text;
    CCritSectLock lock(*this);
    for (POSITION pos = GetHeadPosition(); pos;)
        text += GetNext(pos) + "\n";
    return text;
}
