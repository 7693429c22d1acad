#pragma once
// The result lines of one checker run: "<key>.result=<value>", the key a
// page name or a page name, "." and an item. Shared by the wizard's pages
// and their workers; every access takes the set's lock.
#include "CStringList.h"
#include "CritSect.h"

class CResultSet : public CStringList, public CCritSect {
public:
    CResultSet();
    ~CResultSet() override;

    // Removes every line that begins with key (nothing for an empty key),
    // then appends key + ".result=" + value.
    void Record(const CString& strKey, LPCSTR lpszValue);
    // Every line that begins with the key; nothing for an empty key.
    void RemoveKey(const CString& strKey);
    void Clear();
    // The value of the first line of key + ".result=", empty when none.
    CString Lookup(const CString& strKey);
    // No line whose text after its first "=" is "NG"; an empty set is OK.
    BOOL AllOK();
    // The lines, each followed by LF.
    CString Text();
};
