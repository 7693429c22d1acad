/*
 * Bounded formatting and path splitting for TCHAR text; both path helpers split at the last
 * backslash or forward slash.
 */
#include "SvcText.h"

#include <strsafe.h>

#include <stdarg.h>

bool FormatBounded(TCHAR* buf, size_t cch, const TCHAR* format, ...)
{
    if (!buf || cch == 0)
        return false;
    va_list args;
    va_start(args, format);
    HRESULT hr = StringCchVPrintf(buf, cch, format, args);
    va_end(args);
    // On failure, such as a result too long for buf, the text is emptied so no cut-off result is
    // left behind.
    if (FAILED(hr)) {
        buf[0] = 0;
        return false;
    }
    return true;
}

tstring FileNameOf(const tstring& path)
{
    const size_t slash = path.find_last_of(_T("\\/"));
    return slash == tstring::npos ? path : path.substr(slash + 1);
}

tstring FolderOf(const tstring& path)
{
    const size_t slash = path.find_last_of(_T("\\/"));
    return slash == tstring::npos ? tstring() : path.substr(0, slash);
}
