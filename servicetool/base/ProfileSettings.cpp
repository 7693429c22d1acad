/*
 * Bridges settings records to the application profile. Each read stores the location and sets
 * value and loaded alike, so a freshly read record is unmodified. Each write is skipped unless the
 * record has changed since its read.
 */
#include "ProfileSettings.h"
#include "WinApp.h"

int ReadProfileLong(COvnArchiveLong& archive, const char* pszSection, const char* pszEntry, int nDefault)
{
    CWinApp* app = AfxGetApp();
    // Without an application object the default is used and nothing is read.
    int v = app ? (int)app->GetProfileInt(pszSection, pszEntry, nDefault) : nDefault;
    archive.section = pszSection;
    archive.entry = pszEntry;
    archive.value = v;
    archive.loaded = v;
    return v;
}

CString ReadProfileString(COvnArchiveString& archive, const char* pszSection, const char* pszEntry,
                          const char* pszDefault)
{
    CWinApp* app = AfxGetApp();
    CString v = app ? app->GetProfileString(pszSection, pszEntry, pszDefault) : CString(pszDefault);
    archive.section = pszSection;
    archive.entry = pszEntry;
    archive.value = v;
    archive.loaded = v;
    return v;
}

BOOL WriteProfileLong(const COvnArchiveLong& archive)
{
    // A record unchanged since its read returns FALSE here, which Save-style callers count as
    // nothing written.
    if (!archive.IsModified())
        return FALSE;
    CWinApp* app = AfxGetApp();
    return app ? app->WriteProfileInt(archive.section, archive.entry, archive.value) : FALSE;
}

BOOL WriteProfileString(const COvnArchiveString& archive)
{
    if (!archive.IsModified())
        return FALSE;
    CWinApp* app = AfxGetApp();
    return app ? app->WriteProfileString(archive.section, archive.entry, archive.value) : FALSE;
}
