#pragma once
// The operating-system tests that gate the one-touch exchange and the
// device-arrival notification.
#include <windows.h>

BOOL IsWindows2000();   // NT platform, version 5.0
BOOL IsWindowsNT();     // NT platform, any version

// Where the two tests get the version from: GetVersionEx unless replaced, so
// that tests can run the Windows 2000 branch on any system. The function
// fills platform id and major and minor version and returns FALSE when it
// cannot. Null restores the system's. Returns the one replaced.
typedef BOOL (*PFN_QUERY_OS_VERSION)(OSVERSIONINFOA* pInfo);
PFN_QUERY_OS_VERSION SetOsVersionQuery(PFN_QUERY_OS_VERSION pfnQuery);
