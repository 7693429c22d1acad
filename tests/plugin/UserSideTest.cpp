// TXSvc's user-side warning process, run by the platform's rundll32 in a
// process of its own and driven through its windows from here. That
// process sees the machine's registry, so this fixture sets the real keys
// (under the tx_svc lock) and takes them away again.
#include "ChildProcess.h"
#include "FileHelpers.h"
#include "PluginFixture.h"
#include "SharedRecord.h"

#include <memory>

namespace R = UserMessageSharedRecord;

namespace {

const wchar_t kCompanyKey[] = L"SOFTWARE\\Tarvo Electronics Inc.";
// SetUp writes WriteLog = 1 under this key. Registry names ignore case, so this key lies inside
// kCompanyKey's tree and is removed together with it.
const wchar_t kLogKey[] = L"Software\\Tarvo Electronics Inc.\\TXSvc";
// Under HKEY_CURRENT_USER it holds the values the user side remembers (read by UserDword and
// UserQword); under HKEY_LOCAL_MACHINE it holds the DisableRollerCheck switch.
const wchar_t kUserKey[] = L"Software\\Tarvo Electronics Inc.\\";
// Name of the shared mapping that both the fixture and the user side open; the "Global\" prefix
// puts it in the global namespace rather than in the session's.
const wchar_t kRecord[] = L"Global\\TX-G270 Shared Memory for UserMessage";
// Dialogs are matched on this caption exactly, compared with case.
const wchar_t kCaption[] = L"TX-G270 Attention!";
// EntryPointInst writes its value under this key, and CleanRegistry deletes it again.
const wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// Collects every visible dialog that one process owns and that shows the caption, in the order
// EnumWindows visits them.
struct FindDialog {
    DWORD pid;
    std::vector<HWND> found;
};

// EnumWindows visits top-level windows only. This callback returns TRUE every time so that all
// matches are collected, and "#32770" is the system's dialog class.
BOOL CALLBACK FindDialogProc(HWND h, LPARAM p)
{
    FindDialog* f = reinterpret_cast<FindDialog*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    // A text longer than the buffer comes back cut short and then fails the exact comparison.
    wchar_t cls[32] = L"", text[128] = L"";
    GetClassNameW(h, cls, 32);
    GetWindowTextW(h, text, 128);
    if (pid == f->pid && IsWindowVisible(h) && lstrcmpW(cls, L"#32770") == 0 && lstrcmpW(text, kCaption) == 0)
        f->found.push_back(h);
    return TRUE;
}

// What both plug-ins' user-side tests share: the record as the service
// side holds it, the rundll32 processes started, clicks into their dialogs.
class UserSideProcesses : public testing::Test {
protected:
    // Each child still running is ended and waited on for up to 5 s, so that subclasses can remove
    // the files it used after calling this first.
    void TearDown() override
    {
        for (auto& p : m_children) {
            if (WaitForSingleObject(p.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(p.hProcess, 9);
                WaitForSingleObject(p.hProcess, 5000);
            }
        }
        m_children.clear();
        m_hRecord.Close();
    }
    void MakeRecord(const wchar_t* name)
    {
        // A page-file-backed mapping of 96 bytes under `name`. If a mapping of that name already
        // exists, CreateFileMappingW opens the existing one instead; holding the handle keeps the
        // record alive for the whole test.
        m_hRecord.Reset(CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, 96, name));
        ASSERT_TRUE(m_hRecord.IsValid());
    }
    void Poke32(size_t off, int32_t v) { Poke(off, &v, sizeof v); }
    // Maps a fresh view for each write and unmaps it at once. Callers must keep off + size within
    // the 96 bytes.
    void Poke(size_t off, const void* data, size_t size)
    {
        void* view = MapViewOfFile(m_hRecord, FILE_MAP_WRITE, 0, 0, 96);
        ASSERT_NE(nullptr, view);
        memcpy(static_cast<BYTE*>(view) + off, data, size);
        UnmapViewOfFile(view);
    }
    int32_t Peek32(size_t off)
    {
        // -1 is returned when no view can be mapped.
        int32_t v = -1;
        const void* view = MapViewOfFile(m_hRecord, FILE_MAP_READ, 0, 0, 96);
        if (view) {
            memcpy(&v, static_cast<const BYTE*>(view) + off, sizeof v);
            UnmapViewOfFile(view);
        }
        return v;
    }
    // rundll32 with `plugin`,`entry`; the process is ended after the test.
    PROCESS_INFORMATION RunEntry(const std::wstring& plugin, const wchar_t* entry)
    {
        wchar_t system[MAX_PATH];
        GetSystemDirectoryW(system, MAX_PATH);
        // The rundll32 is taken from the system directory rather than found through PATH.
        const std::wstring rundll = std::wstring(system) + L"\\rundll32.exe";
        // For example "...\rundll32.exe" "C:\...\TXSvc.dll",EntryPointUserMessage: the DLL path is
        // quoted, and a comma joins it to the entry.
        std::wstring cmd = L"\"" + rundll + L"\" \"" + plugin + L"\"," + entry;
        STARTUPINFOW si = {sizeof si};
        PROCESS_INFORMATION pi = {};
        // &cmd[0] hands over a writable buffer, because CreateProcessW may modify its command
        // line.
        EXPECT_TRUE(CreateProcessW(rundll.c_str(), &cmd[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi));
        // Only a process that actually started is tracked, so TearDown can end it.
        if (pi.hProcess)
            m_children.emplace_back(pi);
        return pi;
    }
    // Until the user side's single-instance mutex is there (or gone), for
    // 20 seconds at the most.
    static bool WaitForMutex(const wchar_t* name, bool bThere)
    {
        const DWORD start = GetTickCount();
        // Each probe opens the mutex by name; success means some process still holds it.
        while (CHandle(OpenMutexW(SYNCHRONIZE, FALSE, name)).IsValid() != bThere) {
            // The unsigned subtraction stays correct when GetTickCount wraps around.
            if (GetTickCount() - start >= 20000)
                return false;
            Sleep(50);
        }
        return true;
    }
    void Click(HWND hDlg, int id)
    {
        // The message is posted rather than sent, so the test does not wait on the dialog's modal
        // loop. The lParam carries the button's handle, as a real click does.
        PostMessageW(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, id));
    }

    CHandle m_hRecord;
    // Ended, when they still run, after the test.
    std::vector<CChildProcess> m_children;
};

class UserSide : public UserSideProcesses {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        m_folder = std::wstring(temp) + L"txuser-" + std::to_wstring(GetCurrentProcessId());
        // The folder is removed first, so files left under the same name do not carry over into
        // this test.
        RemoveTree(m_folder);
        CreateDirectoryW(m_folder.c_str(), NULL);
        CreateDirectoryW((m_folder + L"\\TX").c_str(), NULL);
        CreateDirectoryW((m_folder + L"\\bin").c_str(), NULL);
        ASSERT_TRUE(WritePrivateProfileStringW(L"OvnSIS", L"ProductName", L"TX-G270", IniPath().c_str()));
        m_plugin = m_folder + L"\\bin\\TXSvc.dll";
        ASSERT_TRUE(CopyFileW(WindowsPath(TX_TXSVC_DLL).c_str(), m_plugin.c_str(), FALSE));
        ASSERT_TRUE(CopyFileW(WindowsPath(TX_TXUISVC_DLL).c_str(), (m_folder + L"\\bin\\TXUISvc.dll").c_str(), FALSE));
        CleanRegistry();
        // The byte count includes the terminating null: (size + 1) * sizeof(wchar_t).
        ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_LOCAL_MACHINE, kCompanyKey, NULL, REG_SZ, m_folder.c_str(),
                                                 (DWORD)((m_folder.size() + 1) * sizeof(wchar_t))));
        const DWORD one = 1;
        ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_LOCAL_MACHINE, kLogKey, L"WriteLog", REG_DWORD, &one, 4));
        // The log folder is emptied, so Count sees only this test's lines.
        RemoveTree(std::wstring(L"C:\\tx_svc"));
        CreateDirectoryW(L"C:\\tx_svc", NULL);
        MakeRecord(kRecord);
        Publish(1, 99999, 100000, 1000);
    }
    void TearDown() override
    {
        UserSideProcesses::TearDown();
        CleanRegistry();
        RemoveTree(std::wstring(L"C:\\tx_svc"));
        RemoveTree(m_folder);
    }
    // Also run before SetUp writes its keys, so that values left from earlier runs are gone first.
    static void CleanRegistry()
    {
        // wineboot would start whatever a Run value names when a prefix starts.
        RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kRunKey, L"TARVO TX-G270 SVC");
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kCompanyKey);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tarvo Electronics Inc.");
    }
    std::wstring IniPath() const { return m_folder + L"\\TX\\TX.ini"; }

    // What the service side writes on a publication.
    void Publish(int32_t seen, int32_t count, int32_t threshold, int64_t resetTime, bool pad = false)
    {
        // The count, threshold and reset time are written before the fresh flag, so a user side
        // that sees fresh = 1 already finds the new values. `pad` switches to the pad's fields,
        // but DeviceSeen is written either way.
        Poke32(R::DeviceSeen, seen);
        Poke32(pad ? R::PadThreshold : R::RollerThreshold, threshold);
        Poke32(pad ? R::PadCount : R::RollerCount, count);
        Poke(pad ? R::PadResetTime : R::RollerResetTime, &resetTime, sizeof resetTime);
        Poke32(pad ? R::PadFresh : R::RollerFresh, 1);
    }

    PROCESS_INFORMATION StartUserSide() { return RunEntry(m_plugin, L"EntryPointUserMessage"); }

    std::wstring Log() const
    {
        const std::string bytes = ReadWholeFile(std::wstring(L"C:\\tx_svc\\tx_svc2.log"));
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
    }
    // The search resumes one character after each hit, so overlapping occurrences are counted too.
    size_t Count(const wchar_t* text) const
    {
        const std::wstring log = Log();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::wstring::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
    // Waits until the log holds `text` `times` times more than `before`.
    bool WaitForLog(const wchar_t* text, size_t atLeast, DWORD timeoutMs = 20000) const
    {
        const DWORD start = GetTickCount();
        while (Count(text) < atLeast) {
            if (GetTickCount() - start > timeoutMs)
                return false;
            Sleep(50);
        }
        return true;
    }
    std::vector<HWND> Dialogs(DWORD pid)
    {
        FindDialog f{pid, {}};
        EnumWindows(FindDialogProc, reinterpret_cast<LPARAM>(&f));
        return f.found;
    }
    // Checks at least once, even with a zero timeout; returns the first match, or NULL once the
    // time is up.
    HWND WaitForDialog(DWORD pid, DWORD timeoutMs = 20000)
    {
        const DWORD start = GetTickCount();
        for (;;) {
            const std::vector<HWND> found = Dialogs(pid);
            if (!found.empty())
                return found[0];
            if (GetTickCount() - start > timeoutMs)
                return NULL;
            Sleep(50);
        }
    }
    void Tick(HWND hDlg)
    {
        // The check state is set directly, and the posted click then lets the dialog's own handler
        // see it as a user's click.
        SendMessageW(GetDlgItem(hDlg, 1002), BM_SETCHECK, BST_CHECKED, 0);
        Click(hDlg, 1002);
    }
    DWORD UserDword(const wchar_t* value)
    {
        DWORD v = 0xDEAD, cb = sizeof v;
        RegGetValueW(HKEY_CURRENT_USER, kUserKey, value, RRF_RT_REG_DWORD, NULL, &v, &cb);
        return v;
    }
    int64_t UserQword(const wchar_t* value)
    {
        int64_t v = -1;
        DWORD cb = sizeof v;
        RegGetValueW(HKEY_CURRENT_USER, kUserKey, value, RRF_RT_REG_QWORD, NULL, &v, &cb);
        return v;
    }

    std::wstring m_folder, m_plugin;
};

// Log markers the tests count: end(4) appears on passes where the count is below the threshold,
// and end(7) once a dialog has closed.
const wchar_t kBelow[] = L"DisplayWarningMessageDialog_ForRoller() end(4)";
const wchar_t kShown[] = L"DisplayWarningMessageDialog_ForRoller() end(7)";

// The dialog appears only once the count reaches the threshold, and it stays single while it is
// open. OK clears the fresh flag without acknowledging anything, and no dialog follows until the
// next publication.
TEST_F(UserSide, WarnsOnceWhenTheCountReachesTheThreshold)
{
    const PROCESS_INFORMATION pi = StartUserSide();
    ASSERT_TRUE(WaitForLog(kBelow, 3)) << "three ticks below the threshold";
    EXPECT_TRUE(Dialogs(pi.dwProcessId).empty());
    // A count equal to the threshold (100000 of 100000) is enough to warn.
    Publish(1, 100000, 100000, 4242);
    HWND dlg = WaitForDialog(pi.dwProcessId);
    ASSERT_NE(nullptr, dlg);
    EXPECT_TRUE(GetWindowLongW(dlg, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // Further ticks keep to the one dialog.
    ASSERT_TRUE(WaitForLog(L"DisplayWarningMessageDialog_ForRoller() end(1)", 2));
    EXPECT_EQ(1u, Dialogs(pi.dwProcessId).size());
    // Closed with the box left unticked.
    Click(dlg, IDOK);
    ASSERT_TRUE(WaitForLog(kShown, 1));
    EXPECT_EQ(0, Peek32(R::RollerFresh));
    EXPECT_EQ(0u, UserDword(L"Not display any more Roller"));
    EXPECT_EQ(0, UserQword(L"Roller Reset Time")) << "nothing acknowledged without the box";
    // The earlier end(3) lines are counted first, so that the wait covers two passes after OK.
    const size_t before = Count(L"DisplayWarningMessageDialog_ForRoller() end(3)");
    ASSERT_TRUE(WaitForLog(L"DisplayWarningMessageDialog_ForRoller() end(3)", before + 2));
    EXPECT_TRUE(Dialogs(pi.dwProcessId).empty()) << "nothing more until the next publication";
}

// Published before the start, so that the first pass already warns.
TEST_F(UserSide, TickedBoxHoldsForTheSameResetTimeOnly)
{
    Publish(1, 100000, 100000, 4242);
    const PROCESS_INFORMATION pi = StartUserSide();
    HWND dlg = WaitForDialog(pi.dwProcessId);
    ASSERT_NE(nullptr, dlg);
    Tick(dlg);
    Click(dlg, IDOK);
    ASSERT_TRUE(WaitForLog(kShown, 1));
    EXPECT_EQ(1u, UserDword(L"Not display any more Roller"));
    // The acknowledged publication's reset time is stored as a QWORD.
    EXPECT_EQ(4242, UserQword(L"Roller Reset Time"));
    // The same replacement again: silent.
    Publish(1, 100001, 100000, 4242);
    // Two end(5) passes without a dialog, even though the count of 100001 is above the threshold.
    ASSERT_TRUE(WaitForLog(L"DisplayWarningMessageDialog_ForRoller() end(5)", 2));
    EXPECT_TRUE(Dialogs(pi.dwProcessId).empty());
    // A new replacement warns again.
    Publish(1, 100000, 100000, 5000);
    dlg = WaitForDialog(pi.dwProcessId);
    ASSERT_NE(nullptr, dlg);
    Click(dlg, IDOK);
    ASSERT_TRUE(WaitForLog(kShown, 2));
}

// Cancel leaves the flag at 0 even when the box was ticked.
TEST_F(UserSide, CancelClearsTheTickedBox)
{
    Publish(1, 100000, 100000, 4242);
    const PROCESS_INFORMATION pi = StartUserSide();
    HWND dlg = WaitForDialog(pi.dwProcessId);
    ASSERT_NE(nullptr, dlg);
    Tick(dlg);
    Click(dlg, IDCANCEL);
    ASSERT_TRUE(WaitForLog(kShown, 1));
    EXPECT_EQ(0u, UserDword(L"Not display any more Roller"));
}

TEST_F(UserSide, PadSupportedShowsThePadDialog)
{
    // PadSupported=1 makes the user side watch the pad's fields, which Publish fills when pad =
    // true.
    ASSERT_TRUE(WritePrivateProfileStringW(L"OvnSIS", L"PadSupported", L"1", IniPath().c_str()));
    Publish(1, 10000, 10000, 77, true);
    const PROCESS_INFORMATION pi = StartUserSide();
    HWND dlg = WaitForDialog(pi.dwProcessId);
    ASSERT_NE(nullptr, dlg);
    wchar_t text[256] = L"";
    GetDlgItemTextW(dlg, 1001, text, 256);
    EXPECT_NE(nullptr, wcsstr(text, L"pad")) << "the pad's dialog, UserMessageDlg1";
    Click(dlg, IDOK);
    ASSERT_TRUE(WaitForLog(L"DisplayWarningMessageDialog_ForPad() end", 1));
    EXPECT_EQ(0, Peek32(R::PadFresh));
}

// A second process ends by itself and logs end(error?) once. The DisableRollerCheck switch under
// HKEY_LOCAL_MACHINE then ends the first one.
TEST_F(UserSide, OneProcessPerSessionAndTheSwitchEndsIt)
{
    const PROCESS_INFORMATION first = StartUserSide();
    ASSERT_TRUE(WaitForLog(kBelow, 1));
    const PROCESS_INFORMATION second = StartUserSide();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(second.hProcess, 20000));
    EXPECT_EQ(1u, Count(L"EntryPointUserMessage() end(error?)"));
    const DWORD one = 1;
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetKeyValueW(HKEY_LOCAL_MACHINE, kUserKey, L"DisableRollerCheck", REG_DWORD, &one, sizeof one));
    // Within two ticks, with room for a loaded machine.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(first.hProcess, 10000));
    // Removed here for the rest of the test; CleanRegistry would remove it with the company tree
    // as well.
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kUserKey, L"DisableRollerCheck");
}

// The process that EntryPointInst starts is not in m_children, so only the switch at the end stops
// it.
TEST_F(UserSide, EntryPointInstStartsTheUserSide)
{
    // The plug-in of the event service, from its own folder (with its
    // resource DLL beside it).
    HMODULE plugin = LoadLibraryW(m_plugin.c_str());
    ASSERT_NE(nullptr, plugin);
    typedef BOOL (*PFN_EntryPointInst)();
    // The cast goes through void* to turn GetProcAddress's FARPROC into the entry's own type.
    auto inst = reinterpret_cast<PFN_EntryPointInst>(reinterpret_cast<void*>(GetProcAddress(plugin, "EntryPointInst")));
    ASSERT_NE(nullptr, inst);
    EXPECT_TRUE(inst());
    wchar_t value[1024] = L"";
    DWORD cb = sizeof value;
    EXPECT_EQ(ERROR_SUCCESS,
              RegGetValueW(HKEY_LOCAL_MACHINE, kRunKey, L"TARVO TX-G270 SVC", RRF_RT_REG_SZ, NULL, value, &cb));
    EXPECT_NE(nullptr, wcsstr(value, L"\\bin\\TXSvc.dll\",EntryPointUserMessage")) << value;
    EXPECT_TRUE(WaitForMutex(L"TX-G270_SVC_EntryPointUserMessage", true)) << "the user side runs";
    ASSERT_TRUE(WaitForLog(kBelow, 1));
    // Its end: the switch, within two ticks.
    const DWORD one = 1;
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetKeyValueW(HKEY_LOCAL_MACHINE, kUserKey, L"DisableRollerCheck", REG_DWORD, &one, sizeof one));
    EXPECT_TRUE(WaitForLog(L"EntryPointUserMessage() end", 1, 10000));
    FreeLibrary(plugin);
}

// The hidden window is a child of the host's window, so FindWindowExW has to search below that
// parent.
TEST_F(UserSide, HiddenWindowIsAChildOfTheCallersWindow)
{
    // rundllhost hands the entry a window of its own, as Windows' rundll32 does.
    const std::wstring host = WindowsPath(TX_RUNDLLHOST);
    std::wstring cmd = L"\"" + host + L"\" \"" + m_plugin + L"\" EntryPointUserMessage";
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    // Started directly rather than through RunEntry, because this host takes the entry after a
    // space, not after a comma. It is still tracked for TearDown.
    ASSERT_TRUE(CreateProcessW(host.c_str(), &cmd[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi));
    m_children.emplace_back(pi);
    ASSERT_TRUE(WaitForLog(kBelow, 1));
    HWND hidden = NULL;
    const DWORD start = GetTickCount();
    // A child window is found below its parent only.
    for (;;) {
        HWND parent = FindWindowW(L"RundllHostWindow", NULL);
        if (parent && (hidden = FindWindowExW(parent, NULL, L"TX-G270_WindowService", NULL)))
            break;
        if (GetTickCount() - start > 20000)
            break;
        Sleep(50);
    }
    ASSERT_NE(nullptr, hidden);
    wchar_t cls[64] = L"";
    GetClassNameW(GetParent(hidden), cls, 64);
    EXPECT_STREQ(L"RundllHostWindow", cls);
    EXPECT_FALSE(IsWindowVisible(hidden));
}

// ZDKSVC's user side: its own dialogs and texts, the product id from the
// record in the caption, and the Display and ShutDown entries.
const wchar_t kZdkRecord[] = L"Global\\TX-K480 Shared Memory for UserMessage";
// The per-product subkey under HKEY_CURRENT_USER; unlike kUserKey it has no trailing backslash.
const wchar_t kZdkUserKey[] = L"Software\\Tarvo Electronics Inc.\\TX-K480";

// Holds the first visible window with the caption; pid 0 accepts any process.
struct FindCaption {
    DWORD pid;
    const wchar_t* caption;
    HWND found;
};

BOOL CALLBACK FindCaptionProc(HWND h, LPARAM p)
{
    FindCaption* f = reinterpret_cast<FindCaption*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    wchar_t text[128] = L"";
    GetWindowTextW(h, text, 128);
    // pid 0: any process.
    if ((f->pid == 0 || pid == f->pid) && IsWindowVisible(h) && lstrcmpW(text, f->caption) == 0) {
        f->found = h;
        // Returning FALSE stops EnumWindows at the first match.
        return FALSE;
    }
    return TRUE;
}

// Fixture for the second plug-in's user side: the plug-in is copied alone into its own temp
// folder, and SetUp writes no company key and no ini. The record gets the product id "K-480II",
// which ends up in the dialog caption.
class ZdkUserSide : public UserSideProcesses {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        m_folder = std::wstring(temp) + L"txzdk-" + std::to_wstring(GetCurrentProcessId());
        RemoveTree(m_folder);
        CreateDirectoryW(m_folder.c_str(), NULL);
        m_plugin = m_folder + L"\\ZDKSVC.dll";
        ASSERT_TRUE(CopyFileW(WindowsPath(TX_ZDKSVC_DLL).c_str(), m_plugin.c_str(), FALSE));
        RegDeleteTreeW(HKEY_CURRENT_USER, kZdkUserKey);
        MakeRecord(kZdkRecord);
        // 8 bytes copies "K-480II" together with its terminating zero.
        Poke(R::ProductId, "K-480II", 8);
        // A count of 99999 against the fixed threshold of 100000 publishes a state below the
        // threshold.
        Publish(99999, 1000);
    }
    void TearDown() override
    {
        UserSideProcesses::TearDown();
        RegDeleteTreeW(HKEY_CURRENT_USER, kZdkUserKey);
        RemoveTree(m_folder);
    }
    void Publish(int32_t count, int64_t resetTime)
    {
        Poke32(R::DeviceSeen, 1);
        Poke32(R::RollerThreshold, 100000);
        Poke32(R::RollerCount, count);
        Poke(R::RollerResetTime, &resetTime, sizeof resetTime);
        Poke32(R::RollerFresh, 1);
    }
    PROCESS_INFORMATION Run(const wchar_t* entry) { return RunEntry(m_plugin, entry); }
    HWND WaitForCaption(DWORD pid, const wchar_t* caption, DWORD timeoutMs = 20000)
    {
        const DWORD start = GetTickCount();
        for (;;) {
            FindCaption f{pid, caption, NULL};
            EnumWindows(FindCaptionProc, reinterpret_cast<LPARAM>(&f));
            if (f.found)
                return f.found;
            if (GetTickCount() - start > timeoutMs)
                return NULL;
            Sleep(50);
        }
    }
    // Polls every 50 ms for up to 20 s until the user side has cleared RollerFresh; returns false
    // if it never does.
    bool FreshBecomesZero()
    {
        const DWORD start = GetTickCount();
        while (Peek32(R::RollerFresh) != 0) {
            if (GetTickCount() - start > 20000)
                return false;
            Sleep(50);
        }
        return true;
    }

    std::wstring m_folder, m_plugin;
};

TEST_F(ZdkUserSide, CaptionCarriesTheRecordsProductId)
{
    Publish(100000, 1000);
    const PROCESS_INFORMATION pi = Run(L"EntryPointUserMessage");
    HWND dlg = WaitForCaption(pi.dwProcessId, L"K-480II Attention!");
    ASSERT_NE(nullptr, dlg);
    wchar_t text[512] = L"";
    GetDlgItemTextW(dlg, 1001, text, 512);
    EXPECT_NE(nullptr, wcsstr(text, L"the current rollers should be replaced now")) << text;
    EXPECT_TRUE(GetWindowLongW(dlg, GWL_EXSTYLE) & WS_EX_TOPMOST);
    Click(dlg, IDOK);
    EXPECT_TRUE(FreshBecomesZero());
}

// Unlike the first plug-in's user side, this one keeps the ticked box after Cancel. The loop
// allows for the registry write landing a little after the fresh flag has been cleared.
TEST_F(ZdkUserSide, TickedBoxSurvivesCancel)
{
    Publish(100000, 1000);
    const PROCESS_INFORMATION pi = Run(L"EntryPointUserMessage");
    HWND dlg = WaitForCaption(pi.dwProcessId, L"K-480II Attention!");
    ASSERT_NE(nullptr, dlg);
    SendMessageW(GetDlgItem(dlg, 1002), BM_SETCHECK, BST_CHECKED, 0);
    Click(dlg, 1002);
    Click(dlg, IDCANCEL);
    ASSERT_TRUE(FreshBecomesZero());
    DWORD flag = 0xDEAD, cb = sizeof flag;
    const DWORD start = GetTickCount();
    while (RegGetValueW(HKEY_CURRENT_USER, kZdkUserKey, L"Not display any more Roller", RRF_RT_REG_DWORD, NULL, &flag,
                        &cb) != ERROR_SUCCESS &&
           GetTickCount() - start < 10000)
        Sleep(50);
    EXPECT_EQ(1u, flag);
}

// The hidden window's timer (300 ms) goes on while the dialog is up; what
// the user ticked holds until OK, however long that takes.
TEST_F(ZdkUserSide, TickedBoxHoldsWhileTheTimerRunsUntilOk)
{
    const int64_t resetTime = 0x12345678;
    Publish(100000, resetTime);
    const PROCESS_INFORMATION pi = Run(L"EntryPointUserMessage");
    HWND dlg = WaitForCaption(pi.dwProcessId, L"K-480II Attention!");
    ASSERT_NE(nullptr, dlg);
    SendMessageW(GetDlgItem(dlg, 1002), BM_SETCHECK, BST_CHECKED, 0);
    Click(dlg, 1002);
    // Many periods of the timer.
    Sleep(3000);
    Click(dlg, IDOK);
    ASSERT_TRUE(FreshBecomesZero());
    DWORD flag = 0xDEAD, cb = sizeof flag;
    int64_t time = -1;
    DWORD cbTime = sizeof time;
    const DWORD start = GetTickCount();
    while ((RegGetValueW(HKEY_CURRENT_USER, kZdkUserKey, L"Roller Reset Time", RRF_RT_REG_QWORD, NULL, &time,
                         &cbTime) != ERROR_SUCCESS ||
            time != resetTime) &&
           GetTickCount() - start < 10000) {
        // RegGetValueW writes the number of bytes read into cbTime, so it is reset before each new
        // try.
        cbTime = sizeof time;
        Sleep(50);
    }
    EXPECT_EQ(resetTime, time);
    EXPECT_EQ((DWORD)ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, kZdkUserKey, L"Not display any more Roller",
                                                RRF_RT_REG_DWORD, NULL, &flag, &cb));
    EXPECT_EQ(1u, flag);
    // The same replacement published again, together with a due pad: the
    // tick that shows the pad's dialog has passed over the rollers'.
    Publish(100001, resetTime);
    Poke32(R::PadThreshold, 10000);
    Poke32(R::PadCount, 10000);
    Poke32(R::PadFresh, 1);
    dlg = WaitForCaption(pi.dwProcessId, L"K-480II Attention!");
    ASSERT_NE(nullptr, dlg);
    wchar_t text[512] = L"";
    GetDlgItemTextW(dlg, 1001, text, 512);
    EXPECT_NE(nullptr, wcsstr(text, L"the current pad")) << "no rollers' warning for the same reset time: " << text;
    Click(dlg, IDOK);
    const DWORD padStart = GetTickCount();
    // After the pad's dialog has been acknowledged, RollerFresh is still 1: the rollers'
    // publication with the known reset time was neither shown nor cleared.
    while (Peek32(R::PadFresh) != 0 && GetTickCount() - padStart < 20000)
        Sleep(50);
    EXPECT_EQ(1, Peek32(R::RollerFresh)) << "the rollers' publication was passed over, not shown";
}

TEST_F(ZdkUserSide, LanguagesFollowTheUser)
{
    struct Case {
        const wchar_t* lang;
        const wchar_t* caption;
    };
    // Swiss German takes the German dialogs; Swedish has none: English.
    const Case cases[] = {{L"de_CH.UTF-8", L"K-480II Achtung!"}, {L"sv_SE.UTF-8", L"K-480II Attention!"}};
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    for (const Case& c : cases) {
        Publish(100000, 1000);
        // Wine takes a process's locale from its Unix environment: start
        // this one from there.
        RunUnix(std::wstring(L"env LC_ALL=") + c.lang + L" wine '" + system + L"\\rundll32.exe' '" + m_plugin +
                L",EntryPointUserMessage'");
        // pid 0 is passed because no process id is known for the process RunUnix started.
        HWND dlg = WaitForCaption(0, c.caption);
        EXPECT_NE(nullptr, dlg) << testing::PrintToString(std::wstring(c.lang));
        if (dlg)
            Click(dlg, IDOK);
        EXPECT_TRUE(FreshBecomesZero());
        Run(L"EntryPointUserMessageShutDown");
        ASSERT_TRUE(WaitForMutex(L"TX-K480_SVC_EntryPointUserMessage", false)) << "the user side ended";
    }
}

// Its record flags are left for the running process to handle.
TEST_F(ZdkUserSide, DisplayEndsByItselfWhileTheOtherRunsOn)
{
    const PROCESS_INFORMATION running = Run(L"EntryPointUserMessage");
    ASSERT_TRUE(WaitForMutex(L"TX-K480_SVC_EntryPointUserMessage", true));
    Poke32(R::RollerCount, 100000);
    const PROCESS_INFORMATION display = Run(L"EntryPointUserMessageDisplay");
    // Its dialog is shown, then it ends by itself: about 2 s, with room for a loaded machine.
    EXPECT_NE(nullptr, WaitForCaption(display.dwProcessId, L"K-480II Attention!", 10000));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(display.hProcess, 10000));
    // The Display entry leaves ShutdownRequest at 0, so the running user side is not asked to end.
    EXPECT_EQ(0, Peek32(R::ShutdownRequest));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(running.hProcess, 1000)) << "the other one runs on";
}

TEST_F(ZdkUserSide, ShutDownEndsTheRunningOne)
{
    const PROCESS_INFORMATION running = Run(L"EntryPointUserMessage");
    ASSERT_TRUE(WaitForMutex(L"TX-K480_SVC_EntryPointUserMessage", true));
    Run(L"EntryPointUserMessageShutDown");
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(running.hProcess, 20000));
    // The request field reads 0 again once the running user side has ended.
    EXPECT_EQ(0, Peek32(R::ShutdownRequest));
}


// The user side's early ends, and emulator/recordtool as the record's other
// side in a process of its own.
struct ToolRun {
    DWORD exitCode;
    std::string out;
};

// Runs recordtool on the TX record with `steps`; its exit code and output.
ToolRun RunRecordTool(const std::wstring& steps, const wchar_t* record = kRecord)
{
    const std::wstring tool = WindowsPath(TX_RECORDTOOL);
    const std::wstring cmd = L"\"" + tool + L"\" \"" + record + L"\" " + steps;
    const CapturedRun captured = RunCaptured(tool, cmd, 20000, false);
    return ToolRun{captured.exitCode, captured.out};
}

// Opens the key read-only and only to test whether it exists; the handle is closed again at once.
bool UserKeyExists()
{
    HKEY h = NULL;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kUserKey, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

TEST_F(UserSide, CountPokedByAnotherProcessWarns)
{
    const PROCESS_INFORMATION pi = StartUserSide();
    ASSERT_TRUE(WaitForLog(kBelow, 1));
    ToolRun run = RunRecordTool(L"set rollercount 100000 set rollerfresh 1");
    ASSERT_EQ(0u, run.exitCode) << run.out;
    HWND dlg = WaitForDialog(pi.dwProcessId);
    ASSERT_NE(nullptr, dlg);
    Click(dlg, IDOK);
    ASSERT_TRUE(WaitForLog(kShown, 1));
    // The time of 1000 is the one SetUp published; the user side changed only the fresh flag.
    run = RunRecordTool(L"get rollerfresh get rollercount get rollertime");
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ("rollerfresh 0\r\nrollercount 100000\r\nrollertime 1000\r\n", run.out) << "as the user side left it";
}

// A bad field, a missing or non-numeric value, a value beyond 32 bits or an unknown verb gives
// exit code 1, and a missing record gives 2. In each case the leading valid "set rollercount 5" is
// not applied either, so the count stays 99999.
TEST_F(UserSide, RecordToolRefusesBadStepsWholeAndChangesNothing)
{
    struct Case {
        const wchar_t* steps;
        const wchar_t* record;
        DWORD exitCode;
    };
    const Case cases[] = {
        {L"set rollercount 5 set nosuch 1", kRecord, 1},
        {L"set rollercount 5 get", kRecord, 1},
        {L"set rollercount 5 set padcount x", kRecord, 1},
        {L"set rollercount 5 set padcount 4294967296", kRecord, 1},
        {L"set rollercount 5 jump", kRecord, 1},
        {L"set rollercount 5", L"Global\\TX-NONE Shared Memory for UserMessage", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.exitCode, RunRecordTool(c.steps, c.record).exitCode) << c.steps;
        EXPECT_EQ(99999, Peek32(R::RollerCount)) << c.steps;
    }
    // The product id is cut to its 16 characters and a zero.
    ToolRun run = RunRecordTool(L"set productid 0123456789ABCDEFXYZ set rollertime -2 dump");
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_NE(std::string::npos, run.out.find("productid 0123456789ABCDEF\r\n")) << run.out;
    // Negative times are accepted, and "seen 1" is the value SetUp published.
    EXPECT_NE(std::string::npos, run.out.find("rollertime -2\r\n")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("seen 1\r\n")) << run.out;
}

// Without TX.ini the user side ends before it reads or creates the user key, and the warning stays
// due.
TEST_F(UserSide, WithoutItsIniFileTheUserSideEndsAtOnce)
{
    Publish(1, 100000, 100000, 4242);
    ASSERT_TRUE(DeleteFileW(IniPath().c_str()));
    PROCESS_INFORMATION pi = StartUserSide();
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 20000));
    EXPECT_EQ(1u, Count(L"DisplayWarningMessageDialog_ForRoller() end(1-2)"));
    EXPECT_EQ(0u, Count(L"g_tRecogniseResetTime[0]")) << "ended before the user key";
    EXPECT_FALSE(UserKeyExists());
    EXPECT_EQ(1, Peek32(R::RollerFresh)) << "the warning stays due";
    // It never took the single-instance mutex: with the file back, a user side runs.
    ASSERT_TRUE(WritePrivateProfileStringW(L"OvnSIS", L"ProductName", L"TX-G270", IniPath().c_str()));
    pi = StartUserSide();
    HWND dlg = WaitForDialog(pi.dwProcessId);
    ASSERT_NE(nullptr, dlg);
    Click(dlg, IDOK);
    EXPECT_TRUE(WaitForLog(kShown, 1));
}

TEST_F(UserSide, WithoutItsResourceDllTheUserSideLogsTheErrorAndEnds)
{
    Publish(1, 100000, 100000, 4242);
    // The stand-ins' folder holds a TXUISvc.dll; a plug-in named ABSvc.dll
    // wants ABUISvc.dll, which is nowhere.
    const std::wstring plugin = m_folder + L"\\bin\\ABSvc.dll";
    // Named ABSvc.dll, the plug-in looks for its ini under the prefix "AB", so AB\AB.ini is
    // written; only the resource DLL stays missing.
    ASSERT_TRUE(CopyFileW(m_plugin.c_str(), plugin.c_str(), FALSE));
    ASSERT_TRUE(CreateDirectoryW((m_folder + L"\\AB").c_str(), NULL));
    ASSERT_TRUE(WritePrivateProfileStringW(L"OvnSIS", L"ProductName", L"TX-G270", (m_folder + L"\\AB\\AB.ini").c_str()));
    const PROCESS_INFORMATION pi = RunEntry(plugin, L"EntryPointUserMessage");
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 20000)) << Log();
    // ERROR_MOD_NOT_FOUND as a result code.
    EXPECT_EQ(1u, Count(L"g_svc.load() error 0x8007007e"));
    // The user key is read and created before the resource DLL is loaded.
    EXPECT_EQ(1u, Count(L"g_bNoDispAnyMore[1] 0")) << "the user key was read first";
    EXPECT_TRUE(UserKeyExists());
    EXPECT_EQ(0u, Count(L"DisplayWarningMessageDialog() start"));
    EXPECT_EQ(1, Peek32(R::RollerFresh)) << "nothing shown";

    // A host that calls the entry again in the same process finds the
    // single-instance mutex given back.
    HMODULE module = LoadLibraryW(plugin.c_str());
    ASSERT_NE(nullptr, module);
    typedef void(CALLBACK * PFN_Entry)(HWND, HINSTANCE, LPSTR, int);
    auto entry =
        reinterpret_cast<PFN_Entry>(reinterpret_cast<void*>(GetProcAddress(module, "EntryPointUserMessage")));
    ASSERT_NE(nullptr, entry);
    // The entry takes a writable LPSTR, so an empty char array is passed instead of a literal.
    char empty[1] = "";
    entry(NULL, module, empty, SW_SHOWDEFAULT);
    entry(NULL, module, empty, SW_SHOWDEFAULT);
    FreeLibrary(module);
    // Three load errors: one from the rundll32 run and two from the calls above. No end(error?)
    // line shows that the second call found the mutex free.
    EXPECT_EQ(3u, Count(L"g_svc.load() error 0x8007007e"));
    EXPECT_EQ(0u, Count(L"EntryPointUserMessage() end(error?)"));
    EXPECT_FALSE(CHandle(OpenMutexW(SYNCHRONIZE, FALSE, L"TX-G270_SVC_EntryPointUserMessage")).IsValid());
}

}  // namespace
