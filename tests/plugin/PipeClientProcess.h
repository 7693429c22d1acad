#pragma once
// One run of emulator/pipeclient as a job program: its steps on the command
// line, its lines read as they come, its standard input held open for
// "stay" until the test closes it, and a line sent for each "hold".
#include "ChildProcess.h"

#include <windows.h>

#include <string>
#include <vector>

class PipeClientProcess {
public:
    PipeClientProcess(const std::wstring& pipeName, const std::vector<std::wstring>& steps);
    ~PipeClientProcess();
    bool Started() const { return m_process.hProcess.IsValid(); }
    DWORD Id() const { return m_process.dwProcessId; }
    HANDLE Process() const { return m_process.hProcess; }

    // Waits for a line equal to `line` (or starting with it when prefix).
    bool WaitForLine(const std::string& line, DWORD timeoutMs = 20000, bool prefix = false);
    // Waits for the end; its lines.
    std::vector<std::string> Finish(DWORD timeoutMs = 20000);
    // Lets a "hold" go on.
    void Release();
    void CloseInput();
    void Kill();
    // Keeps no handle to the process: nothing of this process keeps it, or
    // its id, after its end. Its end is then seen only as its output ends.
    void ForgetProcess();
    // Its output has ended (the process with it), within the time.
    bool OutputEnds(DWORD timeoutMs = 20000);

private:
    void ReadAvailable(DWORD waitMs);

    CChildProcess m_process;
    CHandle m_hOut;
    CHandle m_hIn;
    bool m_bOutputEnded = false;
    std::string m_pending;
    std::vector<std::string> m_lines;
};
