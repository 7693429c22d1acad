#pragma once
// A private world for one test process: HKEY_LOCAL_MACHINE redirected to a
// key of its own, a folder of its own, and the stand-in component's log in
// it. Test cases run as parallel processes, both forms at once, so nothing
// they set up may be shared by name.
#include "SharedText.h"
#include "FileHelpers.h"
#include <string>

// Test-suite names differ per form, so the two programs' tests do not share
// names in ctest.
#ifdef TX_SHARED_WIDE
#define TX_FORM L"wide"
#define SharedFilesRead SharedFilesReadWide
#define SharedFilesSearch SharedFilesSearchWide
#define OsVersionTest OsVersionTestWide
#define DeviceMutexTest DeviceMutexTestWide
#define QuikletCall QuikletCallWide
#define QuikletAccess QuikletAccessWide
#define SharedFilesPaths SharedFilesPathsWide
#else
#define TX_FORM L"ansi"
#define SharedFilesRead SharedFilesReadAnsi
#define SharedFilesSearch SharedFilesSearchAnsi
#define OsVersionTest OsVersionTestAnsi
#define DeviceMutexTest DeviceMutexTestAnsi
#define QuikletCall QuikletCallAnsi
#define QuikletAccess QuikletAccessAnsi
#define SharedFilesPaths SharedFilesPathsAnsi
#endif

typedef std::basic_string<SFCHAR> SfString;

// Wide text in the form's own text type.
SfString Sf(const std::wstring& text);
std::wstring Wide(const SFCHAR* text);

// The stand-in component builds, as Windows paths.
std::wstring StandIn(const char* unixPath);

extern const wchar_t kSharedFilesKey[];
extern const wchar_t kCurrentVersionKey[];

class Sandbox {
public:
    Sandbox();
    ~Sandbox();

    // This process's own folder, ending without a backslash.
    const std::wstring& Folder() const { return m_folder; }
    // A name no other test process uses.
    std::wstring Unique(const std::wstring& stem) const;

    void SetString(const std::wstring& key, const wchar_t* value, const std::wstring& data,
                   DWORD type = REG_SZ);
    void SetBinary(const std::wstring& key, const wchar_t* value, const void* data, DWORD size,
                   DWORD type);
    void Copy(const std::wstring& from, const std::wstring& to);
    std::string ReadLog() const;

private:
    HKEY m_hRoot = nullptr;
    std::wstring m_rootPath;
    std::wstring m_folder;
};

// Creates the folders of a path below the sandbox folder or anywhere.
void MakeFolders(const std::wstring& folder);

std::wstring LoadedPath(HMODULE hModule);
