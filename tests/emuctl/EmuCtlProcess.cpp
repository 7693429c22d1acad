#include "EmuCtlProcess.h"

#include <vector>

EmuCtlRun RunEmuCtl(const std::string& arguments, DWORD timeoutMs)
{
    return RunConsoleProgram(TX_EMUCTL, arguments, timeoutMs);
}

EmuCtlRun RunConsoleProgram(const char* program, const std::string& arguments, DWORD timeoutMs)
{
    EmuCtlRun run;
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE hRead = nullptr, hWrite = nullptr;
    if (!CreatePipe(&hRead, &hWrite, &sa, 0))
        return run;
    SetHandleInformation(hRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = hWrite;
    si.hStdError = hWrite;
    PROCESS_INFORMATION pi = {};
    std::string line = "program.exe " + arguments;
    std::vector<char> cmd(line.begin(), line.end());
    cmd.push_back('\0');
    const BOOL started = CreateProcessA(program, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    CloseHandle(hWrite);
    if (!started) {
        CloseHandle(hRead);
        return run;
    }
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(hRead, buffer, sizeof buffer, &got, nullptr) && got)
        run.out.append(buffer, got);
    CloseHandle(hRead);
    if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &run.exitCode);
    else
        TerminateProcess(pi.hProcess, 0xFFFFFFFF);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // Back to LF line ends.
    std::string plain;
    for (char c : run.out)
        if (c != '\r')
            plain += c;
    run.out = plain;
    return run;
}
