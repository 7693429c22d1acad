#pragma once
// Reads and writes of single settings in the application's registry
// profile (CWinApp, under HKEY_CURRENT_USER\Software\<key>\<profile name>).
// A read fills the archive; a write happens only while it is modified.
#include "OvnArchive.h"

// Reads the integer (nDefault when missing), stores section, entry,
// value and loaded into the archive and returns the value.
int ReadProfileLong(COvnArchiveLong& archive, const char* pszSection, const char* pszEntry, int nDefault);
CString ReadProfileString(COvnArchiveString& archive, const char* pszSection, const char* pszEntry,
                          const char* pszDefault);

// FALSE and nothing written when the archive is not modified; otherwise the
// profile write's result. The loaded value stays as it was, so a later save
// writes the value again while it still differs.
BOOL WriteProfileLong(const COvnArchiveLong& archive);
BOOL WriteProfileString(const COvnArchiveString& archive);
