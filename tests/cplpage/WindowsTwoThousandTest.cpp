// On Windows 2000 the page suspends the maker's one-touch component and
// holds the model's mutex while it is open, and gives both back when it
// closes, whatever failed in between.
#include "StaticPageFixture.h"

#include "FileHelpers.h"
#include "OsVersion.h"

namespace {

const wchar_t kMutexName[] = L"OVN_MUTEX_Tarvo K-480";

// Answers the OS version query as NT 5.0. SetUp installs it and TearDown removes it, so only this
// fixture's tests see Windows 2000.
BOOL Windows2000(OSVERSIONINFOA* pInfo)
{
    pInfo->dwPlatformId = VER_PLATFORM_WIN32_NT;
    pInfo->dwMajorVersion = 5;
    pInfo->dwMinorVersion = 0;
    return TRUE;
}

bool MutexExists()
{
    // Opening by name succeeds only while some handle to the mutex is still open. The CHandle
    // closes this probe handle again at once.
    return CHandle(OpenMutexW(SYNCHRONIZE, FALSE, kMutexName)).IsValid();
}

class OneTouch : public StaticPage {
protected:
    void SetUp() override
    {
        StaticPage::SetUp();
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // The folder is named per process id, so each test process gets its own copy of the
        // component and its own call log. RemoveTree clears what a previous run left.
        folder = std::wstring(temp) + L"txcpl-onetouch-" + std::to_wstring(GetCurrentProcessId());
        RemoveTree(folder);
        CreateDirectoryW(folder.c_str(), nullptr);
        std::wstring dll = folder + L"\\DriverToQuiklet.dll";
        ASSERT_TRUE(CopyFileW(WinePath(TX_ONETOUCH_CURRENT).c_str(), dll.c_str(), FALSE));
        // The registry value points the page at the copied component and is written into the
        // private machine key.
        keys.Set(L"SOFTWARE\\Tarvo Electronics Inc.\\Shared Files", L"DriverToQuiklet.dll", REG_SZ, dll.c_str(),
                 (DWORD)((dll.size() + 1) * sizeof(wchar_t)));
        // The copied component appends one line per call to this file, which Calls reads back.
        // Clearing TX_ONETOUCH_RESULT leaves the component at its default answer.
        SetEnvironmentVariableW(L"TX_ONETOUCH_LOG", (folder + L"\\calls.log").c_str());
        SetEnvironmentVariableW(L"TX_ONETOUCH_RESULT", nullptr);
        SetOsVersionQuery(Windows2000);
    }
    void TearDown() override
    {
        SetOsVersionQuery(nullptr);
        SetEnvironmentVariableW(L"TX_ONETOUCH_LOG", nullptr);
        SetEnvironmentVariableW(L"TX_ONETOUCH_RESULT", nullptr);
        RemoveTree(folder);
    }
    std::string Calls() { return ReadWholeFile(folder + L"\\calls.log"); }
    std::wstring folder;
};

}  // namespace

TEST_F(OneTouch, UnknownDeviceStillResumesAndReleasesTheMutex)
{
    host.SetInternalName(L"NoSuchScanner");
    ASSERT_TRUE(host.Enumerate());
    RunSheet(host, [&](UiDriver& ui, const Sheet& s) {
        // The first call is logged and the mutex is held as soon as the page is open, even though
        // the device lookup has failed.
        EXPECT_EQ("DriverToQuiklet3 K-480 0\r\n", Calls());
        EXPECT_TRUE(MutexExists());
        EXPECT_FALSE(ui.IsEnabled(ui.Control(s.hPage, 1001)));
        EXPECT_EQ("Unknown", ui.Text(s.hPage, 1004));
        ui.Click(s.hSheet, IDCANCEL);
    });
    // The second call, ending in 1, still comes at close although no device was ever created.
    EXPECT_EQ("DriverToQuiklet3 K-480 0\r\nDriverToQuiklet3 K-480 1\r\n", Calls());
    EXPECT_FALSE(MutexExists());
    wchar_t expected[128];
    wsprintfW(expected, L"CreateDevice Error Code : 0x%08X szDeviceInternalName NoSuchScanner",
              (unsigned)STIERR_INVALID_DEVICE_NAME);
    std::vector<std::wstring> log = PageLogMessages();
    // On failure the whole page log is printed after the message.
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), expected)) << Narrow(ReadPageLog());
}

TEST_F(OneTouch, OpenPageHoldsTheMutexUntilItCloses)
{
    ASSERT_TRUE(host.Enumerate());
    RunSheet(host, [&](UiDriver& ui, const Sheet& s) {
        EXPECT_TRUE(MutexExists());
        EXPECT_EQ("750", ui.Text(s.hPage, 1005));
        ui.Click(s.hSheet, IDCANCEL);
    });
    EXPECT_EQ("DriverToQuiklet3 K-480 0\r\nDriverToQuiklet3 K-480 1\r\n", Calls());
    EXPECT_FALSE(MutexExists());
}

TEST_F(OneTouch, LockFailureStillResumes)
{
    // Even a failing lock leads to both calls and to the mutex being released.
    emu.SetLockFails(TRUE);
    ASSERT_TRUE(host.Enumerate());
    RunSheet(host, [&](UiDriver& ui, const Sheet& s) { ui.Click(s.hSheet, IDCANCEL); });
    EXPECT_EQ("DriverToQuiklet3 K-480 0\r\nDriverToQuiklet3 K-480 1\r\n", Calls());
    EXPECT_FALSE(MutexExists());
}

TEST_F(OneTouch, RefusedSuspendIsNotResumed)
{
    // With this result the component refuses the first call. The page then logs the failure, keeps
    // control 1000 disabled, makes no second call and never opens the device.
    SetEnvironmentVariableW(L"TX_ONETOUCH_RESULT", L"1");
    ASSERT_TRUE(host.Enumerate());
    RunSheet(host, [&](UiDriver& ui, const Sheet& s) {
        EXPECT_FALSE(ui.IsEnabled(ui.Control(s.hPage, 1000)));
        ui.Click(s.hSheet, IDCANCEL);
    });
    EXPECT_EQ("DriverToQuiklet3 K-480 0\r\n", Calls());
    EXPECT_FALSE(MutexExists());
    std::vector<std::wstring> log = PageLogMessages();
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), L"AccessToQuiklet is Failed."));
    // The device was never opened.
    EXPECT_TRUE(emu.Entries(EMU_LOG_CREATE).empty());
}
