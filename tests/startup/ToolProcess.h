#pragma once
// One run of the real TulmoToolII.exe for a test: a copy of the program in
// a folder of the test's own (which is also the child's temporary folder, so
// its logs land there), the tool's registry profile emptied, the example
// access-code table installed, and the emulated scanner reset. The child
// inherits the emulator's state file, so its commands reach the test's log.
#include "ChildProcess.h"
#include "EmuControl.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include <windows.h>

// The installation's table as the examples give it.
struct ExampleCode {
    const char* pszCode;
    int nRole;
};
extern const ExampleCode kExampleCodes[8];
const char* CodeOf(int nRole);

class ToolProcessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Starts the tool; extra environment variables for this run only.
    void Start(const std::vector<std::pair<std::string, std::string>>& env = {});
    // Waits for the tool to end; its exit code, or fails.
    DWORD WaitForExit(DWORD timeoutMs = 30000);
    bool HasExited() const;

    // A visible dialog of the tool with this caption, null after the time-out
    // or when the tool has ended.
    HWND WaitForDialog(const char* pszCaption, DWORD timeoutMs = 20000);
    // A visible box of the tool that shows this text, null as above.
    HWND WaitForBoxSaying(const char* pszText, DWORD timeoutMs = 20000);
    // A visible dialog of the tool that satisfies match; null as above.
    HWND WaitForToolWindow(const std::function<bool(HWND)>& match, DWORD timeoutMs = 20000);
    // Types the code into the password dialog and presses OK, or Cancel.
    void AnswerPassword(HWND hDlg, const char* pszCode);
    void CancelDialog(HWND hDlg);
    void ClickButton(HWND hDlg, int id);
    // Waits for the main dialog (caption: the application name) and closes it.
    void CloseMainDialog();

    // Files beside the program and in the child's temporary folder.
    std::string InFolder(const char* pszName) const { return m_folder + "\\" + pszName; }
    void WriteKeyFile(const std::string& firstLine);
    std::string ReadFile(const std::string& path) const;
    bool FileExists(const std::string& path) const;
    // Lines of a log without their stamp ("... : " or "...]  ").
    std::vector<std::string> LogLines(const char* pszName) const;

    // The tool's profile: HKCU\Software\Tarvo Electronics Inc.\TulmoII-ServiceTool\K480IITool.
    void SetProfileString(const char* pszSection, const char* pszEntry, const char* pszValue);
    void SetProfileLong(const char* pszSection, const char* pszEntry, DWORD dwValue);
    // -1 when the value is missing.
    long long GetProfileLong(const char* pszSection, const char* pszEntry) const;

    // Command blocks the device received, in order (opcodes and whole blocks).
    std::vector<EmuLogEntry> Escapes() const;
    size_t CountLogKind(DWORD kind) const;

    CEmuControl emu;
    CChildProcess m_tool;

private:
    HWND WaitForWindow(const char* pszCaption, const char* pszText, DWORD timeoutMs);

    std::string m_folder;
    std::string m_program;
    std::string m_savedTmp, m_savedTemp;
};

// A run that found the top dialog: RESERVE UNIT reached the device.
bool HasOpcode(const std::vector<EmuLogEntry>& log, BYTE opcode);
