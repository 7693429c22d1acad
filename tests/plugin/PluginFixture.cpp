/*
 * Builds a private sandbox for each plug-in test process, plus helpers that reach the Unix side
 * under wine. SetUp redirects HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER to fresh keys under HKCU,
 * named by form and process id, and makes an empty temporary company folder. Then, depending on
 * SVC_ZDK, it either points TMP and TEMP at that folder or maps TXSvc.dll without running it and
 * recreates C:\tx_svc. TearDown undoes this work. Symlinks are made and removed by running shell
 * commands, then polling until the change shows on the Windows side. The record helpers open the
 * 96-byte named mapping by name, as another process would.
 */
#include "PluginFixture.h"
#include "ChildProcess.h"
#include "SharedRecord.h"
#include "SvcLog.h"
#include "SvcSettings.h"

#include "DevicePages.h"
#include "SystemLibrary.h"

namespace {

const wchar_t kTestsKey[] = L"Software\\TxPluginTests\\";

}  // namespace

std::wstring WideOf(const tstring& text)
{
#ifdef UNICODE
    return text;
#else
    const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, NULL, 0);
    // With -1 as the length, n includes the terminator. If the conversion fails and returns 0, a
    // one-element zero buffer still yields an empty string.
    std::vector<wchar_t> out(n > 0 ? (size_t)n : 1, 0);
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out.data(), n);
    return out.data();
#endif
}

tstring TextOf(const std::wstring& text)
{
#ifdef UNICODE
    return text;
#else
    const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, NULL, 0, NULL, NULL);
    std::vector<char> out(n > 0 ? (size_t)n : 1, 0);
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), n, NULL, NULL);
    return out.data();
#endif
}

std::wstring WindowsPath(const char* unixPath)
{
    // Worked example: "/opt/a.dll" becomes "Z:\opt\a.dll". Each byte is widened on its own, so
    // only ASCII paths come through unchanged.
    std::wstring path = L"Z:";
    for (const char* p = unixPath; *p; ++p)
        path += *p == '/' ? L'\\' : (wchar_t)(unsigned char)*p;
    return path;
}

int RunUnix(const std::wstring& commandLine)
{
    // The command line sits inside double quotes for sh -c, which is why it must not contain any
    // itself. RunToEnd is given a 10000 ms limit.
    return (int)RunToEnd(L"/bin/sh -c \"" + commandLine + L"\"", 10000);
}

std::wstring UnixPath(const std::wstring& windowsPath)
{
    typedef char*(CDECL * PFN)(LPCWSTR);
    // The function is looked up at run time; where kernel32 has no such export, the result is an
    // empty string.
    PFN toUnix = reinterpret_cast<PFN>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    if (!toUnix)
        return std::wstring();
    char* unix = toUnix(windowsPath.c_str());
    if (!unix)
        return std::wstring();
    std::wstring out;
    for (const char* p = unix; *p; ++p)
        out += (wchar_t)(unsigned char)*p;
    // The returned buffer is released on the process heap once its bytes have been copied out.
    HeapFree(GetProcessHeap(), 0, unix);
    return out;
}

namespace {

// Whether the folder lists the name: a link whose target is gone included.
bool EntryExists(const std::wstring& path)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(path.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FindClose(h);
    return true;
}

// Wine does not wait for a Unix program: poll for its effect.
bool WaitFor(bool wanted, const std::wstring& path)
{
    const DWORD start = GetTickCount();
    while (EntryExists(path) != wanted) {
        // Polls every 20 ms and gives up after 10000 ms; the unsigned subtraction stays correct
        // across a tick count wrap.
        if (GetTickCount() - start > 10000)
            return false;
        Sleep(20);
    }
    return true;
}

}  // namespace

bool MakeSymlink(const std::wstring& target, const std::wstring& link)
{
    const std::wstring from = UnixPath(target), to = UnixPath(link);
    // An empty path means the lookup failed, so no command is run.
    if (from.empty() || to.empty())
        return false;
    // The shell's exit code is ignored; success is judged only by the link appearing within the
    // wait.
    RunUnix(L"ln -s '" + from + L"' '" + to + L"'");
    return WaitFor(true, link);
}

void RemoveLink(const std::wstring& link)
{
    // A real folder stays; a link stays a link even when its target is gone.
    const DWORD attr = GetFileAttributesW(link.c_str());
    // Returns early when no entry is listed, or when the attributes are readable and show no
    // reparse point. When the attributes cannot be read, as for a link whose target is gone, the
    // removal goes ahead.
    if (!EntryExists(link) || (attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_REPARSE_POINT)))
        return;
    const std::wstring path = UnixPath(link);
    if (!path.empty()) {
        RunUnix(L"rm -f '" + path + L"'");
        WaitFor(false, link);
    }
}

void PluginTest::SetUp()
{
    // A tag such as "tx-1234" keeps the keys and folders of test processes running at the same
    // time apart.
    const std::wstring tag = std::wstring(TX_FORM) + L"-" + std::to_wstring(GetCurrentProcessId());
    m_root = std::wstring(kTestsKey) + tag;
    // Keys left by an earlier process with the same id are cleared before fresh ones are made.
    RegDeleteTreeW(HKEY_CURRENT_USER, m_root.c_str());
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, (m_root + L"\\hklm").c_str(), 0, NULL, 0,
                                             KEY_ALL_ACCESS, NULL, &m_hMachine, NULL));
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, (m_root + L"\\hkcu").c_str(), 0, NULL, 0,
                                             KEY_ALL_ACCESS, NULL, &m_hUser, NULL));
    // From here on, every HKLM and HKCU access in this process, the plug-in's included, lands
    // under m_root\hklm and m_root\hkcu.
    ASSERT_EQ(ERROR_SUCCESS, RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_hMachine));
    ASSERT_EQ(ERROR_SUCCESS, RegOverridePredefKey(HKEY_CURRENT_USER, m_hUser));

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    m_folder = std::wstring(temp) + L"txplug-" + tag;
    // Removing then creating leaves the folder empty. The TX subfolder is where IniPath puts the
    // ini file.
    RemoveTree(m_folder);
    CreateDirectoryW(m_folder.c_str(), NULL);
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(m_folder.c_str()));
    CreateDirectoryW((m_folder + L"\\TX").c_str(), NULL);

#ifdef SVC_ZDK
    // ZDKSVC's log lies in the temporary folder, fixed when it is loaded.
    SetEnvironmentVariableW(L"TMP", m_folder.c_str());
    SetEnvironmentVariableW(L"TEMP", m_folder.c_str());
    // The variables are set before LogProcessAttach runs, so the log folder is already this test's
    // folder when it is fixed.
    LogProcessAttach();
#else
    // The plug-in's own module gives the prefix "TX"; it is mapped, not run.
    m_hModule = LoadLibraryExW(WindowsPath(TX_TXSVC_DLL).c_str(), NULL, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(nullptr, m_hModule);
    SetPluginModule(m_hModule);
    // The company key's default value names m_folder, so TXSvc's ini file resolves to
    // m_folder\TX\TX.ini.
    SetText(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tarvo Electronics Inc.", NULL, m_folder);
    // A link is removed before the tree: the tree would be the link's target.
    RemoveLink(L"C:\\tx_svc");
    RemoveTree(std::wstring(L"C:\\tx_svc"));
    if (!CreateDirectoryW(L"C:\\tx_svc", NULL)) {
        // A link whose target is gone, left by an interrupted run.
        RunUnix(L"rm -f '" + UnixPath(L"C:\\tx_svc") + L"'");
        const DWORD start = GetTickCount();
        // Retries every 20 ms for up to 10 s while the removal takes effect; the assertion below
        // catches a folder that never appears.
        while (!CreateDirectoryW(L"C:\\tx_svc", NULL) && GetTickCount() - start < 10000)
            Sleep(20);
    }
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(L"C:\\tx_svc"));
#endif
}

void PluginTest::TearDown()
{
    // The record and the module are released before the registry redirection is undone. Then the
    // override keys are closed and the whole test tree is deleted.
    CloseSharedRecord();
    SetPluginModule(NULL);
    if (m_hModule)
        FreeLibrary(m_hModule);
    m_hModule = NULL;
    // Passing NULL restores the predefined key to its normal mapping.
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, NULL);
    RegOverridePredefKey(HKEY_CURRENT_USER, NULL);
    if (m_hMachine)
        RegCloseKey(m_hMachine);
    if (m_hUser)
        RegCloseKey(m_hUser);
    RegDeleteTreeW(HKEY_CURRENT_USER, m_root.c_str());
#ifndef SVC_ZDK
    // Links first, while their targets are there to be seen.
    RemoveLink(L"C:\\tx_svc");
    RemoveTree(std::wstring(L"C:\\tx_svc"));
#endif
    RemoveTree(m_folder);
}

void PluginTest::SetValue(HKEY root, const std::wstring& key, const wchar_t* value, DWORD type, const void* data,
                          DWORD size)
{
    HKEY h = NULL;
    // An ASSERT in this void helper returns only from the helper, not from the test. A missing key
    // is created.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, key.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &h, NULL)) << key;
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(h, value, 0, type, static_cast<const BYTE*>(data), size));
    RegCloseKey(h);
}

void PluginTest::SetDword(HKEY root, const std::wstring& key, const wchar_t* value, DWORD data)
{
    SetValue(root, key, value, REG_DWORD, &data, sizeof data);
}

void PluginTest::SetText(HKEY root, const std::wstring& key, const wchar_t* value, const std::wstring& data)
{
    // The size is in bytes and includes the terminator: "abc" gives 8.
    SetValue(root, key, value, REG_SZ, data.c_str(), (DWORD)((data.size() + 1) * sizeof(wchar_t)));
}

void PluginTest::SetIni(const wchar_t* key, const std::wstring& value)
{
    ASSERT_TRUE(WritePrivateProfileStringW(L"OvnSIS", key, value.c_str(), IniPath().c_str()));
}

std::wstring PluginTest::RecordName() const
{
#ifdef SVC_ZDK
    return L"Global\\TX-K480 Shared Memory for UserMessage";
#else
    return L"Global\\" + WideOf(GetProductName()) + L" Shared Memory for UserMessage";
#endif
}

std::vector<BYTE> PluginTest::RecordBytes() const
{
    std::vector<BYTE> bytes;
    // Opening by name works only while some handle keeps the mapping alive. Otherwise the result
    // is empty, which tests use to see that the record is gone.
    CHandle h(OpenFileMappingW(FILE_MAP_READ, FALSE, RecordName().c_str()));
    if (!h.IsValid())
        return bytes;
    // Only the first 96 bytes are mapped; if mapping fails, the result stays empty.
    const void* view = MapViewOfFile(h, FILE_MAP_READ, 0, 0, 96);
    if (view) {
        bytes.assign(static_cast<const BYTE*>(view), static_cast<const BYTE*>(view) + 96);
        UnmapViewOfFile(view);
    }
    return bytes;
}

void PluginTest::PokeRecord(size_t offset, const void* data, size_t size)
{
    CHandle h(OpenFileMappingW(FILE_MAP_WRITE, FALSE, RecordName().c_str()));
    ASSERT_TRUE(h.IsValid()) << "no record";
    void* view = MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 96);
    ASSERT_NE(nullptr, view);
    // No bounds are checked, so offset plus size must not exceed 96.
    memcpy(static_cast<BYTE*>(view) + offset, data, size);
    UnmapViewOfFile(view);
}

int32_t PluginTest::Record32(size_t offset) const
{
    const std::vector<BYTE> b = RecordBytes();
    // The fallback -12345 keeps a missing record from reading as a plausible zero.
    int32_t v = -12345;
    if (b.size() == 96)
        memcpy(&v, &b[offset], sizeof v);
    return v;
}

int64_t PluginTest::Record64(size_t offset) const
{
    const std::vector<BYTE> b = RecordBytes();
    int64_t v = -12345;
    if (b.size() == 96)
        memcpy(&v, &b[offset], sizeof v);
    return v;
}

std::wstring PluginTest::LogFolder() const
{
#ifdef SVC_ZDK
    // ZDKSVC logs into the temporary folder set in SetUp; TXSvc logs into C:\tx_svc.
    return m_folder;
#else
    return L"C:\\tx_svc";
#endif
}

void PluginTest::UseLog(bool on)
{
#ifdef SVC_ZDK
    SetDword(HKEY_LOCAL_MACHINE, L"Software\\Tarvo Electronics Inc.\\TX-K480", L"writelog", on ? 1 : 0);
#else
    SetDword(HKEY_LOCAL_MACHINE, L"Software\\Tarvo Electronics Inc.\\TXSvc", L"WriteLog", on ? 1 : 0);
#endif
    ReadLogSwitch();
}

EmuDevice::EmuDevice()
{
    // Any step may fail and return early. m_device then stays NULL and Get() returns NULL.
    m_hSti = LoadSystemLibrary(L"sti.dll");
    if (!m_hSti)
        return;
    typedef HRESULT(WINAPI * PFN_Create)(HINSTANCE, DWORD, IStillImageW**, LPUNKNOWN);
    auto create = reinterpret_cast<PFN_Create>(reinterpret_cast<void*>(GetProcAddress(m_hSti, "StiCreateInstanceW")));
    if (!create || create(GetModuleHandleW(NULL), STI_VERSION, &m_sti, NULL) != S_OK)
        return;
    DWORD count = 0;
    LPVOID list = NULL;
    if (m_sti->GetDeviceList(0, 0, &count, &list) != S_OK || count == 0)
        return;
    auto* info = static_cast<STI_DEVICE_INFORMATIONW*>(list);
    // Only the first listed device is opened, for both status and data access.
    m_sti->CreateDevice(info[0].szDeviceInternalName, STI_DEVICE_CREATE_BOTH, &m_device, NULL);
    LocalFree(list);
}

EmuDevice::~EmuDevice()
{
    if (m_device)
        m_device->Release();
    if (m_sti)
        m_sti->Release();
    if (m_hSti)
        FreeLibrary(m_hSti);
}

std::vector<BYTE> MakeCounterPage(uint32_t total, uint32_t rollerBase, uint32_t padBase, uint32_t cardCount,
                                  uint32_t rollerTime, uint32_t padTime)
{
    // The page starts zeroed and only the six counters are written. Their byte order is left to
    // DevicePage::SetDword.
    std::vector<BYTE> page(CounterPage::Size, 0);
    DevicePage::SetDword(page.data(), CounterPage::TotalCount, total);
    DevicePage::SetDword(page.data(), CounterPage::RollerBase, rollerBase);
    DevicePage::SetDword(page.data(), CounterPage::PadBase, padBase);
    DevicePage::SetDword(page.data(), CounterPage::CardCount, cardCount);
    DevicePage::SetDword(page.data(), CounterPage::RollerResetTime, rollerTime);
    DevicePage::SetDword(page.data(), CounterPage::PadResetTime, padTime);
    return page;
}
