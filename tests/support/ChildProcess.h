#pragma once
// Programs a test starts: the process and first thread CreateProcess gives,
// each closed when its owner goes, and a run to the end whose output the
// test reads.
#include "HandleOwner.h"

#include <windows.h>

#include <string>
#include <vector>

class CChildProcess {
public:
    CChildProcess() = default;
    // What a successful CreateProcess filled in.
    explicit CChildProcess(const PROCESS_INFORMATION& pi) { Reset(pi); }

    // Wine starts a Linux program (/bin/sh, identify) without a process
    // handle, and what it leaves in hThread and dwProcessId then is whatever
    // its stack held: often a live handle of this process, which closing
    // would take from its owner.
    void Reset(const PROCESS_INFORMATION& pi)
    {
        const bool started = pi.hProcess != nullptr;
        hProcess.Reset(pi.hProcess);
        hThread.Reset(started ? pi.hThread : nullptr);
        dwProcessId = started ? pi.dwProcessId : 0;
    }
    void Close() { Reset(PROCESS_INFORMATION{}); }

    CHandle hProcess;
    CHandle hThread;
    DWORD dwProcessId = 0;
};

// Runs commandLine (its first word names the program) and waits for its end;
// its exit code, 0xFFFFFFFF when it did not start, 0xFFFFFFFE when it had
// not ended within timeoutMs (it is left running).
inline DWORD RunToEnd(const std::wstring& commandLine, DWORD timeoutMs, DWORD dwCreationFlags = 0)
{
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, dwCreationFlags, nullptr, nullptr, &si, &pi))
        return 0xFFFFFFFF;
    CChildProcess child(pi);
    DWORD code = 0xFFFFFFFE;
    if (WaitForSingleObject(child.hProcess, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(child.hProcess, &code);
    return code;
}

struct CapturedRun {
    bool started = false;
    DWORD exitCode = 0xFFFFFFFF;  // also when it did not start or end in time
    std::string out;              // what it wrote, in order
};

// Runs commandLine (application may be empty: the line's first word names
// it) with its standard output, and its standard error unless bErrorToo is
// false, read until they close; standard input is this process's. The
// program inherits this process's environment, its emulated scanner too.
// One that has not ended timeoutMs after its output closed is ended.
inline CapturedRun RunCaptured(const std::wstring& application, const std::wstring& commandLine, DWORD timeoutMs,
                               bool bErrorToo = true)
{
    CapturedRun run;
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE hReadEnd = nullptr, hWriteEnd = nullptr;
    if (!CreatePipe(&hReadEnd, &hWriteEnd, &sa, 0))
        return run;
    CHandle hRead(hReadEnd), hWrite(hWriteEnd);
    SetHandleInformation(hRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = hWrite;
    si.hStdError = bErrorToo ? hWrite.Get() : GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi = {};
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    run.started = CreateProcessW(application.empty() ? nullptr : application.c_str(), line.data(), nullptr, nullptr,
                                 TRUE, 0, nullptr, nullptr, &si, &pi) != FALSE;
    // Ours closed, the pipe ends with the program's own.
    hWrite.Close();
    if (!run.started)
        return run;
    CChildProcess child(pi);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(hRead, buffer, sizeof buffer, &got, nullptr) && got)
        run.out.append(buffer, got);
    if (WaitForSingleObject(child.hProcess, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(child.hProcess, &run.exitCode);
    else
        TerminateProcess(child.hProcess, 0xFFFFFFFF);
    return run;
}

// The same for a line of 8-bit text in the system's code page.
inline CapturedRun RunCaptured(const std::string& application, const std::string& commandLine, DWORD timeoutMs,
                               bool bErrorToo = true)
{
    auto widen = [](const std::string& text) {
        std::wstring wide(text.size(), L'\0');
        const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), &wide[0], (int)wide.size());
        wide.resize(n > 0 ? (size_t)n : 0);
        return wide;
    };
    return RunCaptured(widen(application), widen(commandLine), timeoutMs, bErrorToo);
}
