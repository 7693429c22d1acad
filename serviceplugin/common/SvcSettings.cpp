/*
 * Supplies the plug-in's settings: module handle, file-name prefix, ini path under the company
 * folder, product and window-class names, and registry and ini switches. SetPluginModule clears
 * the cached prefix and ini path, which GetModulePrefix and GetIniPath rebuild on demand under
 * g_cacheLock. The ini path needs the company folder from the registry, with the 32-bit program
 * files folder as fallback. Ini reads answer their default when no path can be built.
 */
#include "SvcSettings.h"
#include "RegKeyHandle.h"
#include "SvcLog.h"

namespace {

HMODULE g_hPluginModule = NULL;
SRWLOCK g_cacheLock = SRWLOCK_INIT;
tstring g_prefix;
bool g_bPrefixKnown = false;
tstring g_iniPath;

#ifndef SVC_ZDK
const DWORD kMaxPrefix = 63;
const DWORD kMaxProductName = 127;
#endif

}  // namespace

void SetPluginModule(HMODULE hModule)
{
    AcquireSRWLockExclusive(&g_cacheLock);
    g_hPluginModule = hModule;
    g_bPrefixKnown = false;
    g_prefix.clear();
    g_iniPath.clear();
    ReleaseSRWLockExclusive(&g_cacheLock);
}

HMODULE GetPluginModule()
{
    return g_hPluginModule;
}

#ifdef SVC_ZDK

tstring GetProductName()
{
    return _T("TX-K480");
}

#else

const TCHAR kCompanyKey[] = _T("SOFTWARE\\Tarvo Electronics Inc.");
const TCHAR kCurrentVersionKey[] = _T("SOFTWARE\\Microsoft\\Windows\\CurrentVersion");
const TCHAR kSwitchesKey[] = _T("Software\\Tarvo Electronics Inc.\\");
const TCHAR kIniSection[] = _T("OvnSIS");
const TCHAR kDefaultProductName[] = _T("TX-G270");

namespace {

// A text value of at least one character from an existing key.
bool ReadTextValue(const TCHAR* keyName, const TCHAR* valueName, TCHAR* buf, DWORD cch)
{
    CRegKeyHandle hKey;
    if (hKey.Open(HKEY_LOCAL_MACHINE, keyName, KEY_READ) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    // cb is in bytes on both sides, and a value too long for buf makes the query fail.
    DWORD cb = cch * sizeof(TCHAR);
    LONG r = RegQueryValueEx(hKey, valueName, NULL, &type, reinterpret_cast<BYTE*>(buf), &cb);
    if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    // The stored text need not end in a zero.
    DWORD n = cb / sizeof(TCHAR);
    if (n >= cch)
        n = cch - 1;
    buf[n] = 0;
    while (n > 0 && buf[n - 1] == 0)
        --n;
    return n > 0;
}

bool EndsInBackslash(const TCHAR* text)
{
    const size_t n = _tcslen(text);
    return n > 0 && text[n - 1] == _T('\\');
}

}  // namespace

bool ReadCompanyFolder(TCHAR* buf, DWORD cch)
{
    return buf && cch > 1 && ReadTextValue(kCompanyKey, NULL, buf, cch);
}

LONG OvnGetCompanyPath(TCHAR* buf)
{
    TCHAR folder[MAX_PATH];
    if (ReadCompanyFolder(folder, MAX_PATH)) {
        // Adding the backslash needs length + 2 characters with the zero, so a 259-character
        // folder without one is refused.
        if (!EndsInBackslash(folder) && _tcslen(folder) + 1 >= MAX_PATH)
            return ERROR_FILENAME_EXCED_RANGE;
        _tcscpy(buf, folder);
        if (!EndsInBackslash(buf))
            _tcscat(buf, _T("\\"));
        return ERROR_SUCCESS;
    }
    // With no company folder value, the program files (x86) folder plus a fixed subfolder is used.
    if (!ReadTextValue(kCurrentVersionKey, _T("ProgramFilesDir (x86)"), folder, MAX_PATH))
        return ERROR_FILE_NOT_FOUND;
    // Cut to MAX_PATH characters with the terminating zero.
    tstring path = tstring(folder) + _T("\\Tarvo Electronics\\");
    if (path.size() >= MAX_PATH)
        path.resize(MAX_PATH - 1);
    _tcscpy(buf, path.c_str());
    return ERROR_SUCCESS;
}

tstring ModulePrefixOf(const tstring& fileName)
{
    tstring lower = fileName;
    // The lowered copy only finds "svc.dll" in any case, and the cut is taken from the original
    // spelling. For example, "ABSvc.dll" gives "AB", and a name without "svc.dll" stays whole.
    CharLowerBuff(&lower[0], (DWORD)lower.size());
    const size_t cut = lower.find(_T("svc.dll"));
    return cut == tstring::npos ? fileName : fileName.substr(0, cut);
}

tstring GetModulePrefix()
{
    AcquireSRWLockExclusive(&g_cacheLock);
    if (!g_bPrefixKnown) {
        TCHAR path[MAX_PATH];
        const DWORD n = GetModuleFileName(g_hPluginModule, path, MAX_PATH);
        // A path cut at MAX_PATH counts as no path.
        tstring prefix = ModulePrefixOf(FileNameOf(n && n < MAX_PATH ? tstring(path, n) : tstring()));
        if (prefix.size() > kMaxPrefix)
            prefix.resize(kMaxPrefix);
        g_prefix = prefix;
        g_bPrefixKnown = true;
    }
    tstring prefix = g_prefix;
    ReleaseSRWLockExclusive(&g_cacheLock);
    return prefix;
}

tstring GetIniPath()
{
    AcquireSRWLockShared(&g_cacheLock);
    tstring kept = g_iniPath;
    ReleaseSRWLockShared(&g_cacheLock);
    // The path is built outside the lock, so two threads may both build it, with the same result.
    // A failure is not cached, so it is retried and logged on each call.
    if (!kept.empty())
        return kept;

    TCHAR company[MAX_PATH];
    const LONG err = OvnGetCompanyPath(company);
    if (err != ERROR_SUCCESS) {
        LogPrintf(_T("OvnGetCompanyPath error %d"), (int)err);
        return tstring();
    }
    const tstring prefix = GetModulePrefix();
    // For example, company "D:\Apps\" and prefix "AB" give D:\Apps\AB\AB.ini.
    const tstring path = tstring(company) + prefix + _T("\\") + prefix + _T(".ini");
    LogPrintf(_T("ini file path is %s"), path.c_str());
    AcquireSRWLockExclusive(&g_cacheLock);
    g_iniPath = path;
    ReleaseSRWLockExclusive(&g_cacheLock);
    return path;
}

bool IniFileExists()
{
    const tstring path = GetIniPath();
    if (path.empty())
        return false;
    const DWORD attr = GetFileAttributes(path.c_str());
    // A directory of that name does not count as the file.
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

int ReadIniInt(const TCHAR* key, int def)
{
    const tstring path = GetIniPath();
    // An empty file name would send the lookup to the Windows folder.
    if (path.empty())
        return def;
    return (int)GetPrivateProfileInt(kIniSection, key, def, path.c_str());
}

tstring ReadIniString(const TCHAR* key, const TCHAR* def, DWORD maxChars)
{
    const tstring path = GetIniPath();
    if (path.empty())
        return def;
    // maxChars + 1 leaves room for the zero. n excludes the zero, so the resize keeps just the
    // text.
    tstring buf(maxChars + 1, 0);
    const DWORD n = GetPrivateProfileString(kIniSection, key, def, &buf[0], maxChars + 1, path.c_str());
    buf.resize(n);
    return buf;
}

tstring GetProductName()
{
    return ReadIniString(_T("ProductName"), kDefaultProductName, kMaxProductName);
}

tstring GetWindowClassName()
{
    static SRWLOCK lock = SRWLOCK_INIT;
    static tstring name;
    AcquireSRWLockExclusive(&lock);
    // Built once per process and kept even after SetPluginModule. With the default product it is
    // "TX-G270_WindowService".
    if (name.empty())
        name = GetProductName() + _T("_WindowService");
    tstring out = name;
    ReleaseSRWLockExclusive(&lock);
    return out;
}

tstring GetUserKeyName()
{
    return kSwitchesKey;
}

namespace {

enum SwitchState { SwitchMissing, SwitchZero, SwitchAbove, SwitchOther };

// A REG_DWORD switch of "Software\Tarvo Electronics Inc.\"; false when the
// key cannot be opened.
bool ReadSwitch(const TCHAR* value, SwitchState* state)
{
    CRegKeyHandle hKey;
    if (hKey.Open(HKEY_LOCAL_MACHINE, kSwitchesKey, KEY_READ) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, data = 0, cb = sizeof data;
    const LONG r = RegQueryValueEx(hKey, value, NULL, &type, reinterpret_cast<BYTE*>(&data), &cb);
    // ERROR_FILE_NOT_FOUND is the only failure told apart. A wrong type, a wrong size or any other
    // error counts as SwitchOther.
    if (r == ERROR_FILE_NOT_FOUND)
        *state = SwitchMissing;
    else if (r != ERROR_SUCCESS || type != REG_DWORD || cb != sizeof data)
        *state = SwitchOther;
    else
        *state = data > 0 ? SwitchAbove : SwitchZero;
    return true;
}

}  // namespace

bool IsRollerCheckDisabled()
{
    // The ini switch alone suffices. Otherwise the registry value must be above 0, and a key that
    // cannot be opened means not disabled.
    if (ReadIniInt(_T("DisableRollerCheck"), 0) != 0)
        return true;
    SwitchState state;
    if (!ReadSwitch(_T("DisableRollerCheck"), &state)) {
        LogPrintf(_T("reg.Open error(1)"));
        return false;
    }
    return state == SwitchAbove;
}

bool IsNotificationDisabled()
{
    SwitchState state;
    if (!ReadSwitch(_T("DisableGetNotification"), &state)) {
        LogPrintf(_T("reg.Open erro(2)r"));
        return false;
    }
    // Here the registry leads: above 0 disables, exactly 0 defers to the ini, and a missing or odd
    // value leaves notifications on.
    if (state == SwitchAbove)
        return true;
    if (state == SwitchZero)
        return ReadIniInt(_T("DisableGetNotification"), 0) != 0;
    return false;
}

#endif
