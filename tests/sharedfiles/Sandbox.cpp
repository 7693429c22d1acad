/*
 * Gives each test process a private registry key and folder, and converts text between wide
 * strings and the form under test. The constructor first deletes leftovers under this process's
 * tag. It then opens its own key under HKEY_CURRENT_USER and redirects HKEY_LOCAL_MACHINE to it,
 * so SetBinary and SetString write where the code under test reads. The destructor removes the
 * redirection, then deletes the key, the environment values and the folder.
 */
#include "Sandbox.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <vector>

const wchar_t kSharedFilesKey[] = L"SOFTWARE\\Tarvo Electronics Inc.\\Shared Files";
const wchar_t kCurrentVersionKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

SfString Sf(const std::wstring& text)
{
#ifdef TX_SHARED_WIDE
    return text;
#else
    // The first call returns the needed size including the terminator, because -1 marks a
    // terminated input. The second call converts into a buffer of exactly that size.
    const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::vector<char> out((size_t)n);
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
    return SfString(out.data());
#endif
}

std::wstring Wide(const SFCHAR* text)
{
#ifdef TX_SHARED_WIDE
    return text;
#else
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::vector<wchar_t> out((size_t)n);
    MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
    return std::wstring(out.data());
#endif
}

std::wstring StandIn(const char* unixPath)
{
    // Wine maps the Unix root to drive Z:.
    std::wstring path = L"Z:";
    // Slashes become backslashes and every other byte is widened as it is, so "/opt/a.dll" becomes
    // "Z:\opt\a.dll".
    for (const char* p = unixPath; *p; ++p)
        path += *p == '/' ? L'\\' : (wchar_t)(unsigned char)*p;
    return path;
}

void MakeFolders(const std::wstring& folder)
{
    // Searching starts at index 3 to skip a drive root such as "C:\". Each prefix up to a
    // backslash is created in turn, and the last pass, with npos, creates the whole path. Failures
    // for folders that already exist are ignored.
    for (size_t pos = folder.find(L'\\', 3); ; pos = folder.find(L'\\', pos + 1)) {
        CreateDirectoryW(folder.substr(0, pos).c_str(), nullptr);
        if (pos == std::wstring::npos)
            break;
    }
}

std::wstring LoadedPath(HMODULE hModule)
{
    if (!hModule)
        return L"(not loaded)";
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(hModule, path, MAX_PATH);
    // Lowercased so tests compare paths without regard to case.
    CharLowerW(path);
    return path;
}

Sandbox::Sandbox()
{
    const std::wstring tag = std::wstring(TX_FORM) + L"-" + std::to_wstring(GetCurrentProcessId());
    m_rootPath = L"Software\\TxSharedFilesTests\\" + tag;
    RegDeleteTreeW(HKEY_CURRENT_USER, m_rootPath.c_str());
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, m_rootPath.c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &m_hRoot, nullptr));
    // From here on, every HKEY_LOCAL_MACHINE access in this process goes to the sandbox key.
    EXPECT_EQ(ERROR_SUCCESS, RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_hRoot));

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    m_folder = std::wstring(temp) + L"txsf-" + tag;
    RemoveTree(m_folder);
    MakeFolders(m_folder);

    SetEnvironmentVariableW(L"TX_ONETOUCH_LOG", (m_folder + L"\\onetouch.log").c_str());
    // Cleared so no answer set by an earlier sandbox carries over.
    SetEnvironmentVariableW(L"TX_ONETOUCH_RESULT", nullptr);
}

Sandbox::~Sandbox()
{
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    if (m_hRoot)
        RegCloseKey(m_hRoot);
    RegDeleteTreeW(HKEY_CURRENT_USER, m_rootPath.c_str());
    SetEnvironmentVariableW(L"TX_ONETOUCH_LOG", nullptr);
    SetEnvironmentVariableW(L"TX_ONETOUCH_RESULT", nullptr);
    RemoveTree(m_folder);
}

std::wstring Sandbox::Unique(const std::wstring& stem) const
{
    return stem + L"_" + TX_FORM + std::to_wstring(GetCurrentProcessId());
}

void Sandbox::SetBinary(const std::wstring& key, const wchar_t* value, const void* data, DWORD size,
                        DWORD type)
{
    HKEY h = nullptr;
    // HKEY_LOCAL_MACHINE is this sandbox's own key now.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &h, nullptr));
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(h, value, 0, type, static_cast<const BYTE*>(data), size));
    RegCloseKey(h);
}

void Sandbox::SetString(const std::wstring& key, const wchar_t* value, const std::wstring& data,
                        DWORD type)
{
    // The size is in bytes and counts the terminating wide character.
    SetBinary(key, value, data.c_str(), (DWORD)((data.size() + 1) * sizeof(wchar_t)), type);
}

void Sandbox::Copy(const std::wstring& from, const std::wstring& to)
{
    // The parent folders are made first, because CopyFileW does not create them.
    const size_t slash = to.rfind(L'\\');
    MakeFolders(to.substr(0, slash));
    ASSERT_TRUE(CopyFileW(from.c_str(), to.c_str(), FALSE))
        << "copy failed: " << GetLastError();
}

std::string Sandbox::ReadLog() const
{
    return ReadWholeFile(m_folder + L"\\onetouch.log");
}
