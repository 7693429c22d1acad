#pragma once
// Where the plug-ins find their settings: the company folder, the module's
// prefix and TXSvc's ini file (section "OvnSIS", every key read afresh),
// the machine switches and the names built from the product name.
#include "SvcText.h"

// The plug-in module whose file name gives the prefix; the process's own
// program until DllMain sets it. Setting it forgets the prefix and ini path
// worked out for the previous one.
void SetPluginModule(HMODULE hModule);
HMODULE GetPluginModule();

// The product in every named object: TXSvc's ini "ProductName" (default
// "TX-G270", up to 127 characters), ZDKSVC's fixed "TX-K480".
tstring GetProductName();

#ifndef SVC_ZDK
extern const TCHAR kCompanyKey[];
extern const TCHAR kCurrentVersionKey[];
extern const TCHAR kSwitchesKey[];
extern const TCHAR kIniSection[];
extern const TCHAR kDefaultProductName[];

// The default value of "SOFTWARE\Tarvo Electronics Inc.", a text of at
// least one character, from a key that exists already (never created).
bool ReadCompanyFolder(TCHAR* buf, DWORD cch);
// The company folder ending in a backslash, else "ProgramFilesDir (x86)"
// + "\Tarvo Electronics\"; a system error code when neither is there.
// buf holds MAX_PATH characters.
LONG OvnGetCompanyPath(TCHAR* buf);

// The file name cut at the first "Svc.dll" in any case, its own case kept;
// a name without it stays whole.
tstring ModulePrefixOf(const tstring& fileName);
// The prefix of the plug-in module, computed once (at most 63 characters).
tstring GetModulePrefix();
// <company folder><prefix>\<prefix>.ini, kept after the first success;
// empty (and tried again next time) without a company folder.
tstring GetIniPath();

// Ini values of the section "OvnSIS"; the default when the file or the key
// is missing.
int ReadIniInt(const TCHAR* key, int def);
tstring ReadIniString(const TCHAR* key, const TCHAR* def, DWORD maxChars);
bool IniFileExists();

// "%s_WindowService" with the product, computed once.
tstring GetWindowClassName();
// The per-user key; the product name is not part of it.
tstring GetUserKeyName();

bool IsRollerCheckDisabled();
bool IsNotificationDisabled();
#endif
