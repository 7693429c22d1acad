/*
 * Tests ReadHklmString, IsFullPath and LoadSharedLibrary against the sandbox registry and folder.
 * SharedFilesRead reads values into a buffer prefilled with '#'. SharedFilesSearch records every
 * module it loads and every file it places outside the sandbox; its TearDown frees the modules and
 * deletes the files. The search cases expect a name to be tried in this order: at its own Shared
 * Files value, in the key's default folder, under Program Files, under Common Files, then in the
 * system folder. Paths that are not full are skipped.
 */
#include "Sandbox.h"
#include "SharedFiles.h"
#include <gtest/gtest.h>
#include <shlobj.h>
#include <vector>

namespace {

// Any existing DLL serves as the file to place; these tests use none of its exports.
const std::wstring kSomeDll = StandIn(TX_ONETOUCH_NOEXPORT);

std::wstring Lower(std::wstring s)
{
    // Lowercases in place to match LoadedPath, which returns lowercase.
    CharLowerW(&s[0]);
    return s;
}

class SharedFilesRead : public ::testing::Test {
protected:
    LONG Read(const std::wstring& key, const wchar_t* value, DWORD cb, std::wstring* text = nullptr)
    {
        // The filler means only a terminator written by ReadHklmString ends the text. cb stays in
        // bytes, as the registry counts.
        std::vector<SFCHAR> buf(cb / sizeof(SFCHAR) + 1, (SFCHAR)'#');
        const SfString v = value ? Sf(value) : SfString();
        // A null value name reads the key's default value.
        const LONG rc = ReadHklmString(Sf(key).c_str(), value ? v.c_str() : nullptr, buf.data(), &cb);
        if (text)
            *text = Wide(buf.data());
        return rc;
    }
    Sandbox box;
};

class SharedFilesSearch : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (HMODULE h : loaded)
            FreeLibrary(h);
        for (const std::wstring& f : outside)
            DeleteFileW(f.c_str());
    }
    HMODULE Load(const std::wstring& name)
    {
        HMODULE h = LoadSharedLibrary(Sf(name).c_str(), 0);
        if (h)
            loaded.push_back(h);
        return h;
    }
    // A file outside the sandbox folder, removed after the test.
    void PlaceOutside(const std::wstring& path)
    {
        box.Copy(kSomeDll, path);
        outside.push_back(path);
    }
    Sandbox box;
    std::vector<HMODULE> loaded;
    std::vector<std::wstring> outside;
};

} // namespace

TEST_F(SharedFilesRead, AnswersByKeyValueAndType)
{
    const std::wstring key = L"SOFTWARE\\TxReadTest";
    box.SetString(key, L"Path", L"C:\\Tarvo\\a.dll");
    box.SetString(key, nullptr, L"C:\\Folder");
    box.SetString(key, L"Expand", L"%ProgramFiles%\\a.dll", REG_EXPAND_SZ);
    const DWORD number = 7;
    box.SetBinary(key, L"Number", &number, sizeof number, REG_DWORD);

    std::wstring text;
    EXPECT_EQ(0, Read(key, L"Path", 260 * sizeof(SFCHAR), &text));
    EXPECT_EQ(L"C:\\Tarvo\\a.dll", text);
    EXPECT_EQ(0, Read(key, nullptr, 260 * sizeof(SFCHAR), &text));
    EXPECT_EQ(L"C:\\Folder", text);

    // Values stored as REG_EXPAND_SZ or REG_DWORD are refused with -1 rather than a system error
    // code.
    EXPECT_EQ(-1, Read(key, L"Expand", 260 * sizeof(SFCHAR)));
    EXPECT_EQ(-1, Read(key, L"Number", 260 * sizeof(SFCHAR)));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, Read(key, L"Missing", 260 * sizeof(SFCHAR)));
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, Read(L"SOFTWARE\\TxNoSuchKey", L"Path", 260 * sizeof(SFCHAR)));
    // A 4-character buffer cannot hold the 14-character path and its terminator.
    EXPECT_EQ(ERROR_MORE_DATA, Read(key, L"Path", 4 * sizeof(SFCHAR)));
}

TEST_F(SharedFilesRead, TextIsTerminatedEvenWhenTheStoredValueIsNot)
{
    const std::wstring key = L"SOFTWARE\\TxReadTest";
    const wchar_t raw[] = {L'C', L':', L'\\', L'x'};   // no terminator
    box.SetBinary(key, L"Raw", raw, sizeof raw, REG_SZ);
    std::wstring text;
    // The four stored characters plus the terminator added by the read fit in 8, but not in 4, so
    // the second read gives ERROR_MORE_DATA.
    EXPECT_EQ(0, Read(key, L"Raw", 8 * sizeof(SFCHAR), &text));
    EXPECT_EQ(L"C:\\x", text);
    EXPECT_EQ(ERROR_MORE_DATA, Read(key, L"Raw", 4 * sizeof(SFCHAR)));
}

TEST(SharedFilesPaths, FullPathIsADrivePathOrUncPath)
{
    // Full means a drive letter, a colon and a slash of either kind, or two backslashes followed
    // by more. A drive-relative "C:a.dll", a rooted path without a drive and a lone pair of
    // backslashes are not full.
    const struct { const wchar_t* path; bool full; } cases[] = {
        {L"C:\\Program Files\\a.dll", true}, {L"z:/x/a.dll", true},
        {L"\\\\server\\share\\a.dll", true}, {L"a.dll", false},
        {L".\\a.dll", false}, {L"..\\a.dll", false}, {L"sub\\a.dll", false},
        {L"\\a.dll", false}, {L"C:a.dll", false}, {L"", false}, {L"\\\\", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.full, !!IsFullPath(Sf(c.path).c_str())) << std::string(c.path, c.path + wcslen(c.path));
    EXPECT_FALSE(IsFullPath(nullptr));
}

// Each case installs the DLL in some of the candidate places; the first one
// in search order is loaded.
TEST_F(SharedFilesSearch, FirstCandidateInSearchOrderIsLoaded)
{
    // One bit per candidate place, listed in search order.
    enum { kValue = 1, kDefault = 2, kProgramFiles = 4, kCommonFiles = 8, kSystem = 16 };
    const int cases[] = {
        kValue | kDefault | kProgramFiles | kCommonFiles | kSystem,
        kDefault | kProgramFiles | kCommonFiles | kSystem,
        kProgramFiles | kCommonFiles | kSystem,
        kCommonFiles | kSystem,
        kSystem,
        kValue | kSystem,
        kDefault | kCommonFiles,
    };
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring root = box.Folder();
    // The default value, ProgramFilesDir and CommonFilesDir all point into the sandbox, so every
    // place except the system folder lies inside it.
    box.SetString(kSharedFilesKey, nullptr, root + L"\\default");
    box.SetString(kCurrentVersionKey, L"ProgramFilesDir", root + L"\\pf");
    box.SetString(kCurrentVersionKey, L"CommonFilesDir", root + L"\\cf");

    int n = 0;
    for (int places : cases) {
        // A new name per case keeps files placed and modules loaded by earlier cases from
        // matching.
        const std::wstring name = box.Unique(L"TxSearch" + std::to_wstring(++n)) + L".dll";
        const std::wstring value = root + L"\\value\\" + name;
        const std::pair<int, std::wstring> candidates[] = {
            {kValue, value},
            {kDefault, root + L"\\default\\" + name},
            {kProgramFiles, root + L"\\pf\\Tarvo Electronics\\Shared Files\\" + name},
            {kCommonFiles, root + L"\\cf\\Tarvo Electronics\\" + name},
            {kSystem, std::wstring(system) + L"\\" + name},
        };
        // The value is always there; it names a missing file unless placed.
        box.SetString(kSharedFilesKey, name.c_str(), value);
        std::wstring expected;
        for (const auto& c : candidates) {
            if (!(places & c.first))
                continue;
            // The system folder lies outside the sandbox, so this copy is recorded for deletion in
            // TearDown.
            if (c.first == kSystem)
                PlaceOutside(c.second);
            else
                box.Copy(kSomeDll, c.second);
            // Candidates are walked in search order, so the first placed one is expected. For
            // example, kDefault | kCommonFiles expects the default folder.
            if (expected.empty())
                expected = c.second;
        }
        EXPECT_EQ(Lower(expected), LoadedPath(Load(name))) << "case " << n;
    }
}

TEST_F(SharedFilesSearch, NotFoundAnywhereGivesNull)
{
    const std::wstring name = box.Unique(L"TxAbsent") + L".dll";
    // Both the value and the default folder name places where no file was put.
    box.SetString(kSharedFilesKey, name.c_str(), box.Folder() + L"\\" + name);
    box.SetString(kSharedFilesKey, nullptr, box.Folder());
    EXPECT_EQ(nullptr, Load(name));
}

TEST_F(SharedFilesSearch, ValueOfAnotherTypeIsNotUsed)
{
    const std::wstring name = L"TxExpand.dll";
    const std::wstring inValue = box.Folder() + L"\\value\\" + name;
    const std::wstring inDefault = box.Folder() + L"\\default\\" + name;
    box.Copy(kSomeDll, inValue);
    box.Copy(kSomeDll, inDefault);
    // The value is REG_EXPAND_SZ, so it is passed over and the copy in the default folder loads.
    box.SetString(kSharedFilesKey, name.c_str(), inValue, REG_EXPAND_SZ);
    box.SetString(kSharedFilesKey, nullptr, box.Folder() + L"\\default");
    EXPECT_EQ(Lower(inDefault), LoadedPath(Load(name)));
}

TEST_F(SharedFilesSearch, NameWithABackslashIsLoadedAsGivenAndNothingElseIsTried)
{
    const std::wstring name = L"TxExact.dll";
    const std::wstring exact = box.Folder() + L"\\exact\\" + name;
    box.Copy(kSomeDll, exact);
    box.Copy(kSomeDll, box.Folder() + L"\\default\\" + name);
    box.SetString(kSharedFilesKey, nullptr, box.Folder() + L"\\default");
    EXPECT_EQ(Lower(exact), LoadedPath(Load(exact)));
    // A backslashed path to a missing file gives null, even though the default folder holds a file
    // of the same name.
    EXPECT_EQ(nullptr, Load(box.Folder() + L"\\missing\\" + name));
}

// Registry paths that are not full paths, and the bare name, would be
// resolved against the current folder, where anyone may have put a DLL.
TEST_F(SharedFilesSearch, NothingIsLoadedFromTheCurrentFolder)
{
    const std::wstring name = box.Unique(L"TxPlanted") + L".dll";
    const std::wstring cwd = box.Folder() + L"\\cwd";
    box.Copy(kSomeDll, cwd + L"\\" + name);
    box.Copy(kSomeDll, cwd + L"\\planted\\" + name);
    box.Copy(kSomeDll, cwd + L"\\planted\\Tarvo Electronics\\Shared Files\\" + name);
    box.Copy(kSomeDll, cwd + L"\\planted\\Tarvo Electronics\\" + name);
    box.SetString(kSharedFilesKey, name.c_str(), L"planted\\" + name);
    box.SetString(kSharedFilesKey, nullptr, L"planted");
    // Each registry place is relative or lacks a drive, so it would resolve under cwd, where a
    // copy waits at every one of them.
    box.SetString(kCurrentVersionKey, L"ProgramFilesDir", L"planted");
    box.SetString(kCurrentVersionKey, L"CommonFilesDir", L"\\planted");

    wchar_t saved[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, saved);
    ASSERT_TRUE(SetCurrentDirectoryW(cwd.c_str()));
    HMODULE h = Load(name);
    // The directory is restored before checking, so a failure does not leave later tests running
    // in cwd.
    SetCurrentDirectoryW(saved);
    EXPECT_EQ(nullptr, h) << "loaded " << std::string(LoadedPath(h).begin(), LoadedPath(h).end());
}

// Where the maker's installer puts its shared DLLs: the Program Files and
// Common Files folders as the shell reports them. (Wine's shell answers from
// the same registry values that the next steps read, so this shows the
// folders, not which of the two steps found them.)
TEST_F(SharedFilesSearch, ShellFoldersAreSearchedWhenShell32IsLoaded)
{
    // Not imported: the other tests run without Shell32.dll.
    HMODULE hShell = LoadLibraryW(L"shell32.dll");
    ASSERT_NE(nullptr, hShell);
    // Signature of SHGetSpecialFolderPathW, looked up at run time.
    typedef BOOL (WINAPI *PFN)(HWND, LPWSTR, int, BOOL);
    PFN pfn = reinterpret_cast<PFN>(
        reinterpret_cast<void*>(GetProcAddress(hShell, "SHGetSpecialFolderPathW")));
    ASSERT_NE(nullptr, pfn);
    wchar_t programFiles[MAX_PATH], commonFiles[MAX_PATH];
    ASSERT_TRUE(pfn(nullptr, programFiles, CSIDL_PROGRAM_FILES, FALSE));
    ASSERT_TRUE(pfn(nullptr, commonFiles, CSIDL_PROGRAM_FILES_COMMON, FALSE));

    const std::wstring pfName = box.Unique(L"TxShellPf") + L".dll";
    const std::wstring pfPath = std::wstring(programFiles) + L"\\Tarvo Electronics\\Shared Files\\" + pfName;
    const std::wstring cfName = box.Unique(L"TxShellCf") + L".dll";
    const std::wstring cfPath = std::wstring(commonFiles) + L"\\Tarvo Electronics\\" + cfName;
    PlaceOutside(pfPath);
    PlaceOutside(cfPath);
    // Neither name has a Shared Files value or a default-folder copy in the sandbox, so only the
    // placed copy can satisfy the load.
    EXPECT_EQ(Lower(pfPath), LoadedPath(Load(pfName)));
    EXPECT_EQ(Lower(cfPath), LoadedPath(Load(cfName)));
}
