#pragma once
// One persisted setting held in memory: where it lives in the profile
// (section and entry), its current value and the value loaded at start.
// It is written back only while the two differ.
#include "CString.h"

class COvnArchive {
public:
    enum { TypeBase = 0, TypeLong = 1, TypeString = 2 };

    COvnArchive() = default;
    virtual int GetType() const { return TypeBase; }
    virtual BOOL IsModified() const { return FALSE; }
    virtual ~COvnArchive() = default;

    CString section;
    CString entry;
};

class COvnArchiveLong : public COvnArchive {
public:
    COvnArchiveLong() = default;
    explicit COvnArchiveLong(int nLoaded) : value(nLoaded), loaded(nLoaded) {}
    COvnArchiveLong(int nValue, int nLoaded) : value(nValue), loaded(nLoaded) {}

    int GetType() const override { return TypeLong; }
    BOOL IsModified() const override { return value != loaded; }
    void SetValue(int nValue) { value = nValue; }
    void Assign(const COvnArchiveLong& other);
    operator int() const { return value; }
    COvnArchiveLong& operator=(int nValue) { value = nValue; return *this; }

    int value = 0;
    int loaded = 0;
};

class COvnArchiveString : public COvnArchive {
public:
    COvnArchiveString() = default;
    explicit COvnArchiveString(const char* pszLoaded) : value(pszLoaded), loaded(pszLoaded) {}
    COvnArchiveString(const char* pszValue, const char* pszLoaded) : value(pszValue), loaded(pszLoaded) {}

    int GetType() const override { return TypeString; }
    // Byte-wise: a change of case alone counts.
    BOOL IsModified() const override { return value.Compare(loaded) != 0; }
    void SetValue(const char* pszValue) { value = pszValue; }
    void Assign(const COvnArchiveString& other);
    operator const char*() const { return value; }

    CString value;
    CString loaded;
};
