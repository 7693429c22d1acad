/*
 * Appends bytes to a log file only after checking the folder and the file through open handles.
 * The folder is held open and must be a directory with no reparse point, owned by an account this
 * process accepts. Only then is the file opened for appending; it must have no reparse point and
 * exactly one name. Any step that fails makes the append answer false without writing anything.
 */
#include "LogFile.h"
#include "HandleOwner.h"

#include <aclapi.h>

#include <string>

namespace {

// Accepts LocalSystem, the built-in Administrators group or the user of this process's token. A
// null or invalid SID, or a token that cannot be read, gives false.
bool IsTrustedOwner(PSID owner)
{
    if (!owner || !IsValidSid(owner))
        return false;
    if (IsWellKnownSid(owner, WinLocalSystemSid) || IsWellKnownSid(owner, WinBuiltinAdministratorsSid))
        return true;
    HANDLE hOpened = NULL;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hOpened))
        return false;
    const CHandle hToken(hOpened);
    // Room for TOKEN_USER plus the largest SID, which GetTokenInformation places right after the
    // structure.
    BYTE buf[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD got = 0;
    const bool mine = GetTokenInformation(hToken, TokenUser, buf, sizeof buf, &got) &&
                      EqualSid(owner, reinterpret_cast<TOKEN_USER*>(buf)->User.Sid);
    return mine;
}

bool IsReparsePoint(const wchar_t* path, HANDLE h)
{
    // Both views: the path's attributes also show links that a handle
    // opened on them hides.
    const DWORD attr = GetFileAttributesW(path);
    if (attr == INVALID_FILE_ATTRIBUTES || (attr & FILE_ATTRIBUTE_REPARSE_POINT))
        return true;
    BY_HANDLE_FILE_INFORMATION info;
    return !GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

bool AppendToSafeLog(const wchar_t* folder, const wchar_t* fileName, const void* data, size_t size)
{
    if (!folder || !fileName || size > MAXDWORD)
        return false;
    // Held without delete sharing while the line is written, so the folder
    // cannot be swapped for a link under us.
    CHandle dir(CreateFileW(folder, READ_CONTROL | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL));
    if (!dir.IsValid())
        return false;
    const DWORD dirAttr = GetFileAttributesW(folder);
    if (dirAttr == INVALID_FILE_ATTRIBUTES || !(dirAttr & FILE_ATTRIBUTE_DIRECTORY) || IsReparsePoint(folder, dir))
        return false;
    PSID owner = NULL;
    PSECURITY_DESCRIPTOR sd = NULL;
    if (GetSecurityInfo(dir, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, NULL, NULL, NULL, &sd) !=
        ERROR_SUCCESS)
        return false;
    const bool trusted = IsTrustedOwner(owner);
    // The owner SID points into sd, so it is compared before sd is freed.
    LocalFree(sd);
    if (!trusted)
        return false;

    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\')
        path += L'\\';
    path += fileName;
    CHandle file(CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE, FILE_SHARE_READ,
                            NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, NULL));
    if (!file.IsValid())
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    // More than one link means the same data can also be reached under another name, so such a
    // file is not written.
    if (IsReparsePoint(path.c_str(), file) || !GetFileInformationByHandle(file, &info) ||
        info.nNumberOfLinks != 1)
        return false;
    DWORD written = 0;
    // size was checked against MAXDWORD above, so the cast keeps it whole. A short write answers
    // false.
    return WriteFile(file, data, (DWORD)size, &written, NULL) && written == size;
}
