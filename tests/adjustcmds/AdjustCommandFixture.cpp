/*
 * Supports the main-dialog adjustment-command tests. ShownTextRecorder installs a WH_CALLWNDPROC
 * hook on the creating thread and keeps every nonblank text set into a "Static" window, skipping
 * direct repeats, under a mutex. The hook's static callback reaches the recorder only through a
 * file-level pointer set by the constructor and cleared by the destructor. AdjustCommandTest
 * creates the recorder once the base SetUp has succeeded and deletes it first in TearDown, then
 * clears the emulator's faults and empties the private temp folder. RunWithRole opens the dialog
 * under a role and runs a script against it, and RunStarted drives a command to its end by
 * answering every message box with OK.
 */
#include "AdjustCommandFixture.h"

#include <algorithm>

namespace {

ShownTextRecorder* g_recorder = nullptr;

// Whole adjustment runs take minutes on a loaded machine.
const DWORD kCommandTimeout = 400000;

} // namespace

ShownTextRecorder::ShownTextRecorder()
{
    // The pointer is set before the hook is installed, so the first hooked message already finds
    // it. The newest recorder takes over the pointer.
    g_recorder = this;
    m_hHook = ::SetWindowsHookExA(WH_CALLWNDPROC, Hook, nullptr, ::GetCurrentThreadId());
}

ShownTextRecorder::~ShownTextRecorder()
{
    if (m_hHook)
        ::UnhookWindowsHookEx(m_hHook);
    g_recorder = nullptr;
}

LRESULT CALLBACK ShownTextRecorder::Hook(int nCode, WPARAM wParam, LPARAM lParam)
{
    // Only HC_ACTION calls are handled, and the message is always passed on with CallNextHookEx.
    if (nCode == HC_ACTION && g_recorder) {
        const CWPSTRUCT* p = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (p->message == WM_SETTEXT && p->lParam)
            g_recorder->Note(p->hwnd, reinterpret_cast<const char*>(p->lParam));
    }
    return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
}

void ShownTextRecorder::Note(HWND hWnd, const char* pszText)
{
    char cls[32] = "";
    ::GetClassNameA(hWnd, cls, (int)sizeof cls);
    // The class comparison ignores case. Empty texts are dropped.
    if (lstrcmpiA(cls, "Static") != 0 || !*pszText)
        return;
    std::lock_guard<std::mutex> hold(m_lock);
    // Only a repeat of the last text is skipped: A, A, B, A is recorded as A, B, A.
    if (m_texts.empty() || m_texts.back() != pszText)
        m_texts.push_back(pszText);
}

std::vector<std::string> ShownTextRecorder::Texts() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    // A copy is returned, so callers iterate without holding the lock.
    return m_texts;
}

void ShownTextRecorder::Clear()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_texts.clear();
}

bool ShownTextRecorder::Showed(const std::string& text) const
{
    const std::vector<std::string> texts = Texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

::testing::AssertionResult ShownTextRecorder::ShowedInOrder(const std::vector<std::string>& expected) const
{
    const std::vector<std::string> texts = Texts();
    // The expected texts are matched greedily as a subsequence. For example, shown A, C, B
    // satisfies {A, B}, but shown A, B against {B, A} stops with next = 1 and reports A as
    // missing.
    size_t next = 0;
    for (const std::string& t : texts)
        if (next < expected.size() && t == expected[next])
            ++next;
    if (next == expected.size())
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult r = ::testing::AssertionFailure();
    r << "missing \"" << expected[next] << "\"; shown:";
    for (const std::string& t : texts)
        r << "\n  \"" << t << "\"";
    return r;
}

void AdjustCommandTest::SetUp()
{
    MainDialogTest::SetUp();
    // After a fatal failure in the base SetUp no recorder is made, and TearDown's delete of the
    // null pointer does nothing.
    if (HasFatalFailure())
        return;
    recorder = new ShownTextRecorder;
    // The scanner restarts after the light-guide data are written.
    emu.SetRestartTime(0);
}

void AdjustCommandTest::TearDown()
{
    delete recorder;
    recorder = nullptr;
    // The faults are cleared only when emu.Load() succeeds.
    if (emu.Load())
        emu.ClearFaults();
    MainDialogTest::TearDown();
    WIN32_FIND_DATAA fd;
    // Only plain files directly inside the temp folder are deleted. Subfolders are skipped and not
    // entered.
    HANDLE h = ::FindFirstFileA((m_temp.Path() + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                ::DeleteFileA((m_temp.Path() + "\\" + fd.cFileName).c_str());
        } while (::FindNextFileA(h, &fd));
        ::FindClose(h);
    }
}

int AdjustCommandTest::LastIndexOf(BYTE opcode, int vendorCode) const
{
    const std::vector<ScannerCommand> cmds = Commands();
    // Counting down with i-- > 0 avoids unsigned wraparound, and an empty log returns -1. The
    // vendor code is compared with byte 2 of the command block only when vendorCode is not
    // negative.
    for (size_t i = cmds.size(); i-- > 0;)
        if (cmds[i].Opcode() == opcode && (vendorCode < 0 || cmds[i].entry.cdb[2] == vendorCode))
            return (int)i;
    return -1;
}

size_t AdjustCommandTest::FlashCommands() const
{
    size_t n = 0;
    for (const ScannerCommand& c : Commands())
        n += c.Opcode() == 0x2C || c.Opcode() == 0x2D;
    return n;
}

void AdjustCommandTest::RunWithRole(int nRole, const std::function<void(UiDriver&, HWND)>& script)
{
    // The role is set before the dialog is constructed.
    AfxSetUserRole(nRole);
    CParvaneToolDlg dlg;
    RunModalScript([&] { return dlg.DoModal(); },
                   [&](UiDriver& ui) {
                       ui.SetTimeout(kCommandTimeout);
                       HWND h = WaitForMainDialog(ui);
                       script(ui, h);
                       // Closing the main dialog after the script lets DoModal return.
                       ui.Click(h, IDC_MAIN_CLOSE);
                   },
                   kCommandTimeout);
}

std::vector<std::string> AdjustCommandTest::RunCommand(UiDriver& ui, HWND hMain, int nID,
                                                       const std::function<void(const std::string&)>& onBox)
{
    return RunStarted(ui, hMain, [&] { ui.Click(hMain, nID); }, onBox);
}

void AdjustCommandTest::WaitForCommandEnd(UiDriver& ui, HWND hMain)
{
    // The empty start lambda waits for a command that is already running.
    std::vector<std::string> boxes = RunStarted(ui, hMain, [] {});
    // boxes.front() is evaluated only when the expectation fails, which means the vector is not
    // empty.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

std::vector<std::string> AdjustCommandTest::RunStarted(UiDriver& ui, HWND hMain, const std::function<void()>& start,
                                                       const std::function<void(const std::string&)>& onBox)
{
    std::vector<std::string> boxes;
    start();
    for (;;) {
        HWND box = nullptr;
        const bool seen = ui.WaitFor(
            [&] {
                box = FindProcessMessageBox();
                // The wait ends on whichever comes first: a message box of this process, or the
                // main dialog becoming enabled again.
                return box != nullptr || ::IsWindowEnabled(hMain);
            },
            kCommandTimeout);
        if (!seen)
            throw UiStepFailed("the command did not end");
        if (box) {
            const std::string text = ui.MessageBoxText(box);
            boxes.push_back(text);
            if (onBox)
                onBox(text);
            ui.AnswerMessageBox(box, IDOK);
            // The loop waits for the box to close before searching again, so the same box is never
            // recorded twice.
            ui.WaitUntilClosed(box);
            continue;
        }
        // Between two of its dialogs a command leaves the main dialog
        // enabled for a moment without taking messages: it has ended once
        // the dialog takes them again and is still enabled.
        ui.Sync();
        if (::IsWindowEnabled(hMain) && !FindProcessMessageBox())
            return boxes;
    }
}

void AdjustCommandTest::LoadRegistChart()
{
    // The feeder holds exactly one sheet: the registration chart.
    EmuSheet chart = {EMU_SHEET_REGIST_CHART, 0};
    ASSERT_TRUE(emu.SetSheets(&chart, 1));
    const BYTE resist[4] = {0, 20, 0xFF, 0xF6};  // (20, -10)
    ASSERT_TRUE(emu.SetVendorItem("resist", resist, sizeof resist));
    ASSERT_TRUE(emu.SetRegistErrors(0, 0));
}
