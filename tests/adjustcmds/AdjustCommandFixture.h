#pragma once
// The main dialog's commands run as a person runs them: a click, then every
// message box answered with OK until the command has ended, while the texts
// that the wait boxes and the adjustment runner show are recorded.
#include "MainDialogFixture.h"
#include "OwnedMessageBox.h"
#include "PrivateTempFolder.h"

#include <mutex>
#include <string>
#include <vector>

// Every text set into a static control of the user-interface thread's
// windows (from that thread or sent from a worker), blank texts and direct
// repeats left out: what the wait boxes and the runner showed, in order.
class ShownTextRecorder {
public:
    ShownTextRecorder();
    ~ShownTextRecorder();
    ShownTextRecorder(const ShownTextRecorder&) = delete;
    ShownTextRecorder& operator=(const ShownTextRecorder&) = delete;

    std::vector<std::string> Texts() const;
    void Clear();
    // The texts appear in this order (others may come between them).
    ::testing::AssertionResult ShowedInOrder(const std::vector<std::string>& expected) const;
    bool Showed(const std::string& text) const;

private:
    static LRESULT CALLBACK Hook(int nCode, WPARAM wParam, LPARAM lParam);
    void Note(HWND hWnd, const char* pszText);

    HHOOK m_hHook = nullptr;
    mutable std::mutex m_lock;
    std::vector<std::string> m_texts;
};

class AdjustCommandTest : public MainDialogTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Clicks the button and answers every message box with OK until the
    // command has returned; the boxes' texts in order. onBox runs before a
    // box is answered.
    std::vector<std::string> RunCommand(UiDriver& ui, HWND hMain, int nID,
                                        const std::function<void(const std::string&)>& onBox = nullptr);
    // The same for a command that start begins (a key, say).
    std::vector<std::string> RunStarted(UiDriver& ui, HWND hMain, const std::function<void()>& start,
                                        const std::function<void(const std::string&)>& onBox = nullptr);
    // Until the command that runs has returned.
    void WaitForCommandEnd(UiDriver& ui, HWND hMain);
    // Runs the main dialog with the role; script gets the main dialog.
    void RunWithRole(int nRole, const std::function<void(UiDriver&, HWND)>& script);
    // The good unit of the registration adjustment: its chart in the feeder,
    // no registration errors.
    void LoadRegistChart();

    // Index of the last command block with this operation code (and vendor
    // code, for 0xFF), or -1.
    int LastIndexOf(BYTE opcode, int vendorCode = -1) const;
    // Blocks that write or erase flash.
    size_t FlashCommands() const;

    ShownTextRecorder* recorder = nullptr;
    // The light-guide files and the adjustments' dumps land here.
    PrivateTempFolder m_temp{"TxAdjustCmds"};
};
