#pragma once
// One run of emulator/pipeclient as a job program: its steps on the command
// line, its lines read as they come, its standard input held open for
// "stay" until the test closes it.
#include <windows.h>

#include <string>
#include <vector>

class PipeClientProcess {
public:
    PipeClientProcess(const std::wstring& pipeName, const std::vector<std::wstring>& steps);
    ~PipeClientProcess();
    bool Started() const { return m_pi.hProcess != NULL; }
    DWORD Id() const { return m_pi.dwProcessId; }
    HANDLE Process() const { return m_pi.hProcess; }

    // Waits for a line equal to `line` (or starting with it when prefix).
    bool WaitForLine(const std::string& line, DWORD timeoutMs = 20000, bool prefix = false);
    // Waits for the end; its lines.
    std::vector<std::string> Finish(DWORD timeoutMs = 20000);
    void CloseInput();
    void Kill();

private:
    void ReadAvailable(DWORD waitMs);

    PROCESS_INFORMATION m_pi = {};
    HANDLE m_hOut = NULL;
    HANDLE m_hIn = NULL;
    std::string m_pending;
    std::vector<std::string> m_lines;
};
