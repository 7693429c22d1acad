/*
 * Both OS tests read the version through a replaceable query function, zeroing the structure first
 * so that a query filling only some fields leaves the rest zero.
 */
#include "OsVersion.h"

namespace {

BOOL QuerySystemVersion(OSVERSIONINFOA* pInfo)
{
    pInfo->dwOSVersionInfoSize = sizeof(*pInfo);
    return GetVersionExA(pInfo);
}

PFN_QUERY_OS_VERSION g_pfnQuery = QuerySystemVersion;

BOOL QueryVersion(OSVERSIONINFOA* pInfo)
{
    ZeroMemory(pInfo, sizeof(*pInfo));
    return g_pfnQuery(pInfo);
}

} // namespace

PFN_QUERY_OS_VERSION SetOsVersionQuery(PFN_QUERY_OS_VERSION pfnQuery)
{
    PFN_QUERY_OS_VERSION old = g_pfnQuery;
    // Null restores the system query, so g_pfnQuery is never null.
    g_pfnQuery = pfnQuery ? pfnQuery : QuerySystemVersion;
    return old;
}

BOOL IsWindows2000()
{
    OSVERSIONINFOA info;
    return QueryVersion(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT
        && info.dwMajorVersion == 5 && info.dwMinorVersion == 0;
}

BOOL IsWindowsNT()
{
    OSVERSIONINFOA info;
    return QueryVersion(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}
