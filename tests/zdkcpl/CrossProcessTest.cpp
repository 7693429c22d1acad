// A counter reset made in one process is read back by another, and the
// device keeps it after both have ended.
#include "ZdkFixture.h"

#include "DevicePages.h"

namespace {

// Runs this program with one test of its own, in a new process that
// inherits TX_EMU_STATE; answers its exit code.
DWORD RunSelf(const wchar_t* filter)
{
    WCHAR exe[MAX_PATH];
    GetModuleFileNameW(NULL, exe, MAX_PATH);
    std::wstring cmd = std::wstring(L"\"") + exe + L"\" --gtest_also_run_disabled_tests --gtest_filter=" + filter;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::vector<WCHAR> line(cmd.begin(), cmd.end());
    line.push_back(0);
    if (!CreateProcessW(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
        return 0xFFFFFFFF;
    DWORD code = 0xFFFFFFFE;
    if (WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

class CrossProcess : public ZdkTest {
protected:
    void SetUp() override
    {
        m_keepState = true;  // the device is the one the other process left
        ZdkTest::SetUp();
    }
};

}  // namespace

TEST(CrossProcessCounters, ResetInOneProcessIsReadInAnother)
{
    WCHAR dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    WCHAR path[MAX_PATH];
    wsprintfW(path, L"%sTxEmuCross-%lu.state", dir, (unsigned long)GetCurrentProcessId());
    DeleteFileW(path);
    DeleteFileW((std::wstring(path) + L".log").c_str());
    ASSERT_TRUE(CEmuControl::SetStatePath(path));
    EXPECT_EQ(0u, RunSelf(L"CrossProcess.DISABLED_WriterResetsRoller"));
    EXPECT_EQ(0u, RunSelf(L"CrossProcess.DISABLED_ReaderSeesTheReset"));
    {
        // Both have ended; the device still holds the reset.
        CEmuControl emu;
        ASSERT_TRUE(emu.Load());
        BYTE p[128] = {};
        ASSERT_EQ(128u, emu.GetPage(0x8C, 0, p, sizeof p));
        EXPECT_EQ(950u, DevicePage::GetDword(p, CounterPage::RollerBase));
        EXPECT_EQ(1000u, DevicePage::GetDword(p, CounterPage::TotalCount));
    }
    SetEnvironmentVariableW(L"TX_EMU_STATE", NULL);
    DeleteFileW(path);
    DeleteFileW((std::wstring(path) + L".log").c_str());
}

TEST_F(CrossProcess, DISABLED_WriterResetsRoller)
{
    emu.Reset();
    std::vector<BYTE> p = Page(0);
    DevicePage::SetDword(p.data(), CounterPage::TotalCount, 1000);
    DevicePage::SetDword(p.data(), CounterPage::CardCount, 50);
    SetPage(0, p);
    EXPECT_TRUE(SUCCEEDED(ResetRollerCounter(page)));
    EXPECT_EQ(L"0", Text(1005));
}

TEST_F(CrossProcess, DISABLED_ReaderSeesTheReset)
{
    EXPECT_TRUE(ReadCounters(page, device));
    EXPECT_EQ(L"1000", Text(1004));
    EXPECT_EQ(L"0", Text(1005));
    EXPECT_EQ(950u, DevicePage::GetDword(Page(0).data(), CounterPage::RollerBase));
}

// Run by the tool's counter test on the device it prepared: ZdkCPL's roller
// reset, then (after the tool's own reset) the count ZdkCPL shows.
TEST_F(CrossProcess, DISABLED_ResetsTheRollerAsFound)
{
    EXPECT_TRUE(SUCCEEDED(ResetRollerCounter(page)));
    EXPECT_EQ(L"0", Text(1005));
}

TEST_F(CrossProcess, DISABLED_ShowsARollerCountOfZero)
{
    EXPECT_TRUE(ReadCounters(page, device));
    EXPECT_EQ(L"0", Text(1005));
}
