// TXSvc's folders, prefix, ini file, switches and resource DLL.
#include "OvnDll.h"
#include "PluginFixture.h"
#include "SvcLog.h"
#include "SvcSettings.h"

namespace {

// Fixture for the plug-in's settings: each test can load a renamed copy of the plug-in as the
// plug-in module, so that the file name drives the prefix, the ini path and the resource DLL's
// name, and TearDown releases everything the test set up.
class PluginSettings : public PluginTest {
protected:
    // Key whose default value holds the company folder; tests write it with SetText and remove it
    // with RegDeleteTreeW.
    const std::wstring kCompany = L"SOFTWARE\\Tarvo Electronics Inc.";
    // Key holding "ProgramFilesDir (x86)", the base that OvnGetCompanyPath falls back to when the
    // company value is empty or missing.
    const std::wstring kVersion = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    // The trailing backslash matters: it is the subkey the switch values go under, and it is also
    // the exact string GetUserKeyName is expected to return.
    const std::wstring kSwitches = L"Software\\Tarvo Electronics Inc.\\";

    // Loads a copy of the plug-in under another name as the plug-in module.
    HMODULE UseModuleNamed(const std::wstring& name, const std::wstring& folder)
    {
        const std::wstring path = folder + L"\\" + name;
        // FALSE lets CopyFileW overwrite a copy left in the folder, so the same name can be used
        // again.
        EXPECT_TRUE(CopyFileW(WindowsPath(TX_TXSVC_DLL).c_str(), path.c_str(), FALSE));
        // DONT_RESOLVE_DLL_REFERENCES maps the copy without calling its entry point or loading the
        // DLLs it imports.
        HMODULE h = LoadLibraryExW(path.c_str(), NULL, DONT_RESOLVE_DLL_REFERENCES);
        EXPECT_NE(nullptr, h);
        // Every handle goes into m_copies as well, so TearDown can free each copy even when an
        // expectation above failed.
        SetPluginModule(h);
        m_copies.push_back(h);
        return h;
    }
    void TearDown() override
    {
        // The order matters: the resource DLL is unloaded and the plug-in module is reset to NULL
        // before the copies it pointed to are freed.
        g_svc.unload();
        SetPluginModule(NULL);
        for (HMODULE h : m_copies)
            FreeLibrary(h);
        PluginTest::TearDown();
    }
    std::vector<HMODULE> m_copies;
};

// "txSVC.DLL" gives the prefix "tx", and the ini path becomes company folder + "\tx\tx.ini"; the
// resource DLL is prefix + "UISvc.dll", keeping the prefix's case.
TEST_F(PluginSettings, PrefixIniPathAndResourceDllFollowTheFileName)
{
    UseModuleNamed(L"txSVC.DLL", Folder());
    SetText(HKEY_LOCAL_MACHINE, kCompany, NULL, L"C:\\Program Files\\Tarvo Electronics");
    EXPECT_EQ(L"tx", GetModulePrefix());
    EXPECT_EQ(L"C:\\Program Files\\Tarvo Electronics\\tx\\tx.ini", GetIniPath());
    EXPECT_EQ(L"txUISvc.dll", g_svc.FileName());
}

TEST_F(PluginSettings, PrefixCutsAtTheFirstSvcDll)
{
    // The "Svc.dll" match ignores case and cuts at its first occurrence ("xSvc.dllSvc.dll" gives
    // "x"). A name without it comes back whole, and "Svc.dll" alone leaves an empty prefix.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"TXSvc.dll", L"TX"},          {L"txsvc.DLL", L"tx"},      {L"AbcSVC.Dll", L"Abc"},
        {L"xSvc.dllSvc.dll", L"x"},     {L"Plugin.dll", L"Plugin.dll"}, {L"Svc.dll", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, ModulePrefixOf(c.first)) << c.first;
}

// OvnGetCompanyPath always returns the folder with a trailing backslash. An empty or missing
// company value falls back to "ProgramFilesDir (x86)" plus the company's folder name, and the call
// fails when neither source exists.
TEST_F(PluginSettings, CompanyFolderAndItsFallback)
{
    TCHAR buf[MAX_PATH];
    SetText(HKEY_LOCAL_MACHINE, kVersion, L"ProgramFilesDir (x86)", L"D:\\Programs");
    struct Case {
        const char* what;
        const wchar_t* value;  // null: no company key at all
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"with backslash", L"C:\\Maker\\", L"C:\\Maker\\"},
        {"without backslash", L"C:\\Maker", L"C:\\Maker\\"},
        {"empty", L"", L"D:\\Programs\\Tarvo Electronics\\"},
        {"no key", nullptr, L"D:\\Programs\\Tarvo Electronics\\"},
    };
    for (const Case& c : cases) {
        // Each case starts with no company key, so the value from one case cannot carry over into
        // the next.
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kCompany.c_str());
        if (c.value)
            SetText(HKEY_LOCAL_MACHINE, kCompany, NULL, c.value);
        ASSERT_EQ(ERROR_SUCCESS, OvnGetCompanyPath(buf)) << c.what;
        EXPECT_EQ(std::wstring(c.expected), buf) << c.what;
    }
    // After the "no key" case the key must still be absent, which shows that the fallback only
    // reads and writes nothing back.
    HKEY h = NULL;
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCompany.c_str(), 0, KEY_READ, &h))
        << "the company key is never created";
    // Removing the whole CurrentVersion subtree takes away the fallback value too, so neither
    // source is left and the call must fail.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kVersion.c_str());
    EXPECT_NE(ERROR_SUCCESS, OvnGetCompanyPath(buf));
}

// The ini path is cached only once a lookup has succeeded: a failed lookup returns "" and is tried
// again on the next call, while a found path is kept even after the company folder changes.
TEST_F(PluginSettings, IniPathIsTriedAgainUntilFoundThenKept)
{
    // Logging is switched on so that the failed and the successful lookups can be checked in the
    // log read at the end.
    UseLog(true);
    MarkServiceSide();
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kCompany.c_str());
    EXPECT_EQ(L"", GetIniPath());
    SetText(HKEY_LOCAL_MACHINE, kCompany, NULL, Folder());
    EXPECT_EQ(IniPath(), GetIniPath());
    // The new folder is ignored, and the earlier result is returned.
    SetText(HKEY_LOCAL_MACHINE, kCompany, NULL, L"C:\\Elsewhere");
    EXPECT_EQ(IniPath(), GetIniPath());
    const std::string log = ReadWholeFile(std::wstring(L"C:\\tx_svc\\tx_svc.log"));
    // The log is UTF-16, so dividing the byte count by 2 gives whole wchar_t units, and an odd
    // trailing byte is dropped.
    const std::wstring text(reinterpret_cast<const wchar_t*>(log.data()), log.size() / 2);
    EXPECT_NE(std::wstring::npos, text.find(L"OvnGetCompanyPath error 2"));
    EXPECT_NE(std::wstring::npos, text.find(L"ini file path is " + IniPath()));
}

TEST_F(PluginSettings, IniValuesAndDefaults)
{
    EXPECT_EQ(L"TX-G270", GetProductName());
    EXPECT_EQ(7, ReadIniInt(L"RollerWarnCount", 7));
    SetIni(L"ProductName", std::wstring(200, L'P'));
    // A 200-character ini value comes back cut to 127 characters.
    EXPECT_EQ(std::wstring(127, L'P'), GetProductName());
    SetIni(L"ProductName", L"TX-A100");
    SetIni(L"RollerWarnCount", L"5000");
    EXPECT_EQ(L"TX-A100", GetProductName());
    EXPECT_EQ(5000, ReadIniInt(L"RollerWarnCount", 7));
    // The window class name is the ini's product name plus "_WindowService", so it follows the
    // value set above.
    EXPECT_EQ(L"TX-A100_WindowService", GetWindowClassName());
    EXPECT_EQ(L"Software\\Tarvo Electronics Inc.\\", GetUserKeyName());
}

// The ini's DisableGetNotification=1 only takes effect when the switches key holds a REG_DWORD of
// that name, whatever its data. A REG_SZ value or a missing value leaves notifications on.
TEST_F(PluginSettings, NotificationSwitchWithIniOne)
{
    struct Case {
        const char* what;
        DWORD type;
        DWORD data;
        bool expected;
    };
    const Case cases[] = {
        {"registry missing", REG_NONE, 0, false},
        {"REG_DWORD 0", REG_DWORD, 0, true},
        {"REG_DWORD 1", REG_DWORD, 1, true},
        {"REG_SZ", REG_SZ, 1, false},
    };
    SetIni(L"DisableGetNotification", L"1");
    EXPECT_FALSE(IsNotificationDisabled()) << "no switches key";
    for (const Case& c : cases) {
        // Deleting the whole company tree removes both the company folder value and the switches,
        // so the folder is written back at once to keep the ini reachable.
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Tarvo Electronics Inc.");
        SetText(HKEY_LOCAL_MACHINE, kCompany, NULL, Folder());
        if (c.type == REG_DWORD)
            SetDword(HKEY_LOCAL_MACHINE, kSwitches, L"DisableGetNotification", c.data);
        else if (c.type == REG_SZ)
            SetText(HKEY_LOCAL_MACHINE, kSwitches, L"DisableGetNotification", L"1");
        EXPECT_EQ(c.expected, IsNotificationDisabled()) << c.what;
    }
    // With the ini at 0, a REG_DWORD of 0 in the registry does not disable notifications.
    SetIni(L"DisableGetNotification", L"0");
    SetDword(HKEY_LOCAL_MACHINE, kSwitches, L"DisableGetNotification", 0);
    EXPECT_FALSE(IsNotificationDisabled()) << "REG_DWORD 0 with ini 0";
}

// Either source is enough: a registry DWORD of 1, or an ini value of 1 while the registry says 0.
TEST_F(PluginSettings, RollerCheckSwitch)
{
    EXPECT_FALSE(IsRollerCheckDisabled());
    SetDword(HKEY_LOCAL_MACHINE, kSwitches, L"DisableRollerCheck", 0);
    EXPECT_FALSE(IsRollerCheckDisabled());
    SetDword(HKEY_LOCAL_MACHINE, kSwitches, L"DisableRollerCheck", 1);
    EXPECT_TRUE(IsRollerCheckDisabled());
    SetDword(HKEY_LOCAL_MACHINE, kSwitches, L"DisableRollerCheck", 0);
    SetIni(L"DisableRollerCheck", L"1");
    EXPECT_TRUE(IsRollerCheckDisabled());
}

// The resource DLL named after the plug-in (ABSvc.dll gives ABUISvc.dll) is loaded only from the
// plug-in's own folder; a copy in the current directory is not used.
TEST_F(PluginSettings, ResourceDllLoadsFromTheOwnFolderOnly)
{
    const std::wstring own = Folder() + L"\\own";
    const std::wstring current = Folder() + L"\\current";
    CreateDirectoryW(own.c_str(), NULL);
    CreateDirectoryW(current.c_str(), NULL);
    UseModuleNamed(L"ABSvc.dll", own);
    // Only in the current folder: not taken.
    ASSERT_TRUE(CopyFileW(WindowsPath(TX_TXSVC_DLL).c_str(), (current + L"\\ABUISvc.dll").c_str(), FALSE));
    wchar_t saved[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, saved);
    SetCurrentDirectoryW(current.c_str());
    // The failed load reports ERROR_MOD_NOT_FOUND as an HRESULT and leaves no UI module behind.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), g_svc.load());
    EXPECT_EQ(nullptr, g_svc.GetUiModule());
    // The current directory is restored before the second load, so that load cannot pick up the
    // copy in "current".
    SetCurrentDirectoryW(saved);
    // Beside the plug-in: taken from there.
    ASSERT_TRUE(CopyFileW(WindowsPath(TX_TXSVC_DLL).c_str(), (own + L"\\ABUISvc.dll").c_str(), FALSE));
    EXPECT_EQ(S_OK, g_svc.load());
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(g_svc.GetUiModule(), path, MAX_PATH);
    // The comparison ignores case, because GetModuleFileNameW may return the path in another case
    // than the one built here.
    EXPECT_EQ(0, lstrcmpiW((own + L"\\ABUISvc.dll").c_str(), path)) << path;
}

}  // namespace
