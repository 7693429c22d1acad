/*
 * Runs TulmoToolII as a child process inside a fresh temporary folder and drives it from outside.
 * Before the suite, the example codes are written to the machine's access-code table. Each test's
 * SetUp clears the per-user settings, copies the program into the folder and points TMP and TEMP
 * there. Start launches the tool. The Wait helpers poll its top-level dialogs by process id,
 * posted messages press buttons in them, and LogLines and Escapes read what the tool and the
 * emulated driver recorded. TearDown kills a tool still running, restores the environment and
 * removes both the settings and the folder.
 */
#include "ToolProcess.h"
#include "FileHelpers.h"
#include "AccessCodes.h"
#include "UserRole.h"
#include <cstdio>

// Several codes share RoleService, but CodeOf returns only the first row of a role, so for the
// service role it always hands out "GLINTO". SetUpTestSuite registers all eight.
const ExampleCode kExampleCodes[8] = {
    {"GLINTO", RoleService},  {"QUENTLIMB", RoleService}, {"RELANDIX", RoleService},
    {"HOLMVAR", RoleFactory}, {"DUSKWIN", RoleChecker},   {"VOSKA", RoleAdmin},
    {"TANGRELF", RoleFirmLoader}, {"WOBBLENK", RoleSupplier},
};

// A linear search where the first matching row wins.
const char* CodeOf(int nRole)
{
    for (const ExampleCode& c : kExampleCodes) {
        if (c.nRole == nRole)
            return c.pszCode;
    }
    // A role with no row gives the empty string, which callers then write as a key file or stored
    // setting unchanged.
    return "";
}

namespace {

const char kProfileKey[] = "Software\\Tarvo Electronics Inc.\\TulmoII-ServiceTool\\K480IITool";

// Each '/' becomes '\\' behind the "Z:" prefix, so "/opt/t.exe" becomes "Z:\\opt\\t.exe".
std::string WindowsPath(const char* unixPath)
{
    // Wine maps the Unix root to drive Z:.
    std::string path = "Z:";
    for (const char* p = unixPath; *p; ++p)
        path += *p == '/' ? '\\' : *p;
    return path;
}

std::string GetEnv(const char* pszName)
{
    char buf[MAX_PATH * 2] = "";
    DWORD n = GetEnvironmentVariableA(pszName, buf, sizeof(buf));
    // A zero return means the variable is unset, and a return at or above the buffer size means it
    // did not fit. Both give an empty string, which TearDown takes as "delete the variable".
    return n && n < sizeof(buf) ? std::string(buf) : std::string();
}

// A dialog of the process by its caption, or (caption null) the one that
// shows a static text.
struct FindDialog {
    DWORD pid;
    const char* caption;
    HWND found;
    const char* staticText = nullptr;
};

// Skips windows of other processes and hidden ones, and accepts only the standard dialog class
// "#32770". Returning FALSE stops EnumWindows at the first match.
BOOL CALLBACK FindDialogProc(HWND h, LPARAM p)
{
    FindDialog* f = (FindDialog*)p;
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != f->pid || !IsWindowVisible(h))
        return TRUE;
    char cls[32] = "", text[256] = "";
    GetClassNameA(h, cls, sizeof cls);
    GetWindowTextA(h, text, sizeof text);
    // The caption must match exactly and case-sensitively. Without a caption, a direct child
    // "Static" control must carry exactly the given text.
    const bool bMatch = f->caption ? lstrcmpA(text, f->caption) == 0
                                   : FindWindowExA(h, nullptr, "Static", f->staticText) != nullptr;
    if (lstrcmpA(cls, "#32770") == 0 && bMatch) {
        f->found = h;
        return FALSE;
    }
    return TRUE;
}

} // namespace

bool HasOpcode(const std::vector<EmuLogEntry>& log, BYTE opcode)
{
    for (const EmuLogEntry& e : log) {
        // Entries with no command block are skipped, so their cdb[0] is never read.
        if (e.cdbLength && e.cdb[0] == opcode)
            return true;
    }
    return false;
}

void ToolProcessTest::SetUpTestSuite()
{
    // The table the tool reads is the machine's; tests of this kind run one
    // at a time (UI), and the table is gone again after the suite.
    ClearAccessCodes(HKEY_LOCAL_MACHINE);
    // The ASSERT returns from the loop at the first failed write, leaving the later codes
    // unregistered.
    for (const ExampleCode& c : kExampleCodes)
        ASSERT_EQ(ERROR_SUCCESS, WriteAccessCode(c.nRole, c.pszCode, HKEY_LOCAL_MACHINE)) << c.pszCode;
}

void ToolProcessTest::TearDownTestSuite()
{
    ClearAccessCodes(HKEY_LOCAL_MACHINE);
}

void ToolProcessTest::SetUp()
{
    ASSERT_TRUE(emu.Load()) << "no emulated sti.dll in the system folder";
    emu.Reset();
    // Deleting the whole settings key keeps a Key or WRITELOG value of an earlier test from
    // reaching this one.
    RegDeleteTreeA(HKEY_CURRENT_USER, kProfileKey);

    char temp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp);
    // The folder is named after this process id and emptied first, so leftovers of an earlier run
    // under the same id go away.
    m_folder = std::string(temp) + "txstartup-" + std::to_string(GetCurrentProcessId());
    RemoveTree(m_folder);
    ASSERT_TRUE(CreateDirectoryA(m_folder.c_str(), nullptr));
    m_program = InFolder("TulmoToolII.exe");
    // The tool runs from this copy with the folder as its working directory, so the key file and
    // logs that tests look for sit beside it. FALSE lets the copy overwrite.
    ASSERT_TRUE(CopyFileA(WindowsPath(TX_TULMOTOOL).c_str(), m_program.c_str(), FALSE)) << TX_TULMOTOOL;

    // The old values are saved before the redirect so that TearDown can put them back.
    m_savedTmp = GetEnv("TMP");
    m_savedTemp = GetEnv("TEMP");
    SetEnvironmentVariableA("TMP", m_folder.c_str());
    SetEnvironmentVariableA("TEMP", m_folder.c_str());
}

void ToolProcessTest::TearDown()
{
    // A tool still running is ended with exit code 99 and given up to 5 s to go before its folder
    // is removed.
    if (!HasExited()) {
        TerminateProcess(m_tool.hProcess, 99);
        WaitForSingleObject(m_tool.hProcess, 5000);
    }
    m_tool.Close();
    SetEnvironmentVariableA("TMP", m_savedTmp.empty() ? nullptr : m_savedTmp.c_str());
    SetEnvironmentVariableA("TEMP", m_savedTemp.empty() ? nullptr : m_savedTemp.c_str());
    RegDeleteTreeA(HKEY_CURRENT_USER, kProfileKey);
    RemoveTree(m_folder);
}

void ToolProcessTest::Start(const std::vector<std::pair<std::string, std::string>>& env)
{
    // Variables set here are inherited by the child, because CreateProcessA gets a null
    // environment. They are removed again right after, so later starts do not see them.
    for (const auto& v : env)
        SetEnvironmentVariableA(v.first.c_str(), v.second.c_str());
    std::string command = "\"" + m_program + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    // The command line goes in a writable buffer, because CreateProcessA may modify it.
    BOOL ok = CreateProcessA(m_program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                             m_folder.c_str(), &si, &pi);
    if (ok)
        m_tool.Reset(pi);
    for (const auto& v : env)
        SetEnvironmentVariableA(v.first.c_str(), nullptr);
    // The assertion comes after the cleanup, so a failed start leaves no variable set.
    ASSERT_TRUE(ok) << "cannot start " << m_program << ": " << GetLastError();
}

bool ToolProcessTest::HasExited() const
{
    // A tool that was never started counts as exited, so the Wait helpers return null at once.
    return !m_tool.hProcess.IsValid() || WaitForSingleObject(m_tool.hProcess, 0) == WAIT_OBJECT_0;
}

// Returns the tool's exit code, or (DWORD)-1 with a recorded failure when no tool was started or
// it outlived the timeout; in the timeout case it is also killed.
DWORD ToolProcessTest::WaitForExit(DWORD timeoutMs)
{
    if (!m_tool.hProcess.IsValid()) {
        ADD_FAILURE() << "the tool was not started";
        return (DWORD)-1;
    }
    if (WaitForSingleObject(m_tool.hProcess, timeoutMs) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the tool did not end within " << timeoutMs << " ms";
        TerminateProcess(m_tool.hProcess, 99);
        WaitForSingleObject(m_tool.hProcess, 5000);
        return (DWORD)-1;
    }
    DWORD code = 0;
    GetExitCodeProcess(m_tool.hProcess, &code);
    return code;
}

HWND ToolProcessTest::WaitForDialog(const char* pszCaption, DWORD timeoutMs)
{
    return WaitForWindow(pszCaption, nullptr, timeoutMs);
}

HWND ToolProcessTest::WaitForBoxSaying(const char* pszText, DWORD timeoutMs)
{
    return WaitForWindow(nullptr, pszText, timeoutMs);
}

HWND ToolProcessTest::WaitForWindow(const char* pszCaption, const char* pszText, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        FindDialog f{m_tool.dwProcessId, pszCaption, nullptr, pszText};
        EnumWindows(FindDialogProc, (LPARAM)&f);
        if (f.found)
            return f.found;
        // Gives up early once the tool has ended, instead of waiting out the whole timeout.
        // Unsigned tick subtraction stays correct across a counter wrap.
        if (HasExited() || GetTickCount() - start >= timeoutMs)
            return nullptr;
        Sleep(50);
    }
}

// The same 50 ms polling as WaitForWindow, but the caller's predicate decides, and only for
// visible dialogs of the tool.
HWND ToolProcessTest::WaitForToolWindow(const std::function<bool(HWND)>& match, DWORD timeoutMs)
{
    struct Find {
        DWORD pid;
        const std::function<bool(HWND)>* match;
        HWND found;
    } f{m_tool.dwProcessId, &match, nullptr};
    const DWORD start = GetTickCount();
    for (;;) {
        EnumWindows(
            [](HWND h, LPARAM p) -> BOOL {
                Find* f = (Find*)p;
                DWORD pid = 0;
                GetWindowThreadProcessId(h, &pid);
                if (pid != f->pid || !IsWindowVisible(h))
                    return TRUE;
                char cls[32] = "";
                GetClassNameA(h, cls, sizeof cls);
                if (lstrcmpA(cls, "#32770") == 0 && (*f->match)(h)) {
                    f->found = h;
                    return FALSE;
                }
                return TRUE;
            },
            (LPARAM)&f);
        if (f.found)
            return f.found;
        if (HasExited() || GetTickCount() - start >= timeoutMs)
            return nullptr;
        Sleep(50);
    }
}

void ToolProcessTest::ClickButton(HWND hDlg, int id)
{
    HWND hButton = GetDlgItem(hDlg, id);
    ASSERT_NE(nullptr, hButton) << "no control " << id;
    // Posting returns without waiting for the handler, which may open a modal box the test still
    // has to answer.
    PostMessageA(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)hButton);
}

void ToolProcessTest::AnswerPassword(HWND hDlg, const char* pszCode)
{
    ASSERT_NE(nullptr, hDlg) << "no password dialog";
    HWND hEdit = GetDlgItem(hDlg, 1019);
    ASSERT_NE(nullptr, hEdit);
    // 1019 is the edit control of the password dialog. Its text is set directly, and OK is then
    // posted.
    SendMessageA(hEdit, WM_SETTEXT, 0, (LPARAM)pszCode);
    ClickButton(hDlg, IDOK);
}

void ToolProcessTest::CancelDialog(HWND hDlg)
{
    ASSERT_NE(nullptr, hDlg);
    // Esc and the close box both come to the dialog as IDCANCEL.
    PostMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

void ToolProcessTest::CloseMainDialog()
{
    HWND hMain = WaitForDialog("K480IITool");
    ASSERT_NE(nullptr, hMain) << "the main dialog was not shown";
    PostMessageA(hMain, WM_CLOSE, 0, 0);
}

void ToolProcessTest::WriteKeyFile(const std::string& firstLine)
{
    // "wb" writes the bytes exactly as given, adding no line end, so callers supply any "\r\n"
    // themselves.
    FILE* f = fopen(InFolder("TULMOTOOLII.KEY").c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fwrite(firstLine.data(), 1, firstLine.size(), f);
    fclose(f);
}

std::string ToolProcessTest::ReadFile(const std::string& path) const
{
    return ReadWholeFile(path);
}

bool ToolProcessTest::FileExists(const std::string& path) const
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Splits on "\r\n", drops empty lines and strips the prefix of each format. For example, "x ID(
// 1) : cfg.Probe end" becomes "cfg.Probe end". A last line without "\r\n" runs to the end of the
// text, and a lone "\n" does not split.
std::vector<std::string> ToolProcessTest::LogLines(const char* pszName) const
{
    std::vector<std::string> lines;
    const std::string text = ReadFile(InFolder(pszName));
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        // Steps past the two-byte separator. After the final line, pos passes the size and the
        // loop ends.
        pos = end + 2;
        if (line.empty())
            continue;
        // Debug log: "... ID(%8X) : text"; trace: "... [thread]  text".
        size_t cut = line.find(") : ");
        // The debug-log marker is tried first, so a line holding both markers is cut at ") : ".
        if (cut != std::string::npos)
            line = line.substr(cut + 4);
        else if ((cut = line.find("]  ")) != std::string::npos)
            line = line.substr(cut + 3);
        lines.push_back(line);
    }
    return lines;
}

void ToolProcessTest::SetProfileString(const char* pszSection, const char* pszEntry, const char* pszValue)
{
    const std::string key = std::string(kProfileKey) + "\\" + pszSection;
    // The size includes the terminating null, as REG_SZ values carry it. RegSetKeyValueA creates
    // the section key if it is missing.
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), pszEntry, REG_SZ, pszValue,
                                             (DWORD)lstrlenA(pszValue) + 1));
}

void ToolProcessTest::SetProfileLong(const char* pszSection, const char* pszEntry, DWORD dwValue)
{
    const std::string key = std::string(kProfileKey) + "\\" + pszSection;
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), pszEntry, REG_DWORD, &dwValue, sizeof dwValue));
}

long long ToolProcessTest::GetProfileLong(const char* pszSection, const char* pszEntry) const
{
    const std::string key = std::string(kProfileKey) + "\\" + pszSection;
    DWORD value = 0, size = sizeof value;
    // A missing value or one that is not a DWORD gives -1, which no stored DWORD can equal,
    // because the result is a long long.
    if (RegGetValueA(HKEY_CURRENT_USER, key.c_str(), pszEntry, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return -1;
    return value;
}

std::vector<EmuLogEntry> ToolProcessTest::Escapes() const
{
    std::vector<EmuLogEntry> out;
    for (const EmuLogEntry& e : emu.Entries(EMU_LOG_ESCAPE)) {
        // Only escape code 1 is kept. The tests read the cdb of these entries as command blocks.
        if (e.escapeCode == 1)
            out.push_back(e);
    }
    return out;
}

size_t ToolProcessTest::CountLogKind(DWORD kind) const
{
    return emu.Entries(kind).size();
}
