#pragma once
// Runs a Linux program (tiffinfo, identify, compare ...) from a test under
// wine, which starts a non-Windows executable as the host would, and reads
// what it prints. Files the two sides share live under /tmp, which wine
// shows as Z:\tmp.
#include <windows.h>

#include "ChildProcess.h"
#include "FileHelpers.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

struct HostToolResult {
    bool started = false;
    DWORD exitCode = 0;
    std::string output;  // standard output and standard error
};

// A name part no other test process on the machine has: wine's process ids
// are numbered per wine server, and tests of several servers (the display
// slots) run side by side; wine-test.sh hands each run its host process id.
inline std::string HostUniqueTag()
{
    char run[32] = "";
    GetEnvironmentVariableA("TX_TEST_RUN", run, sizeof run);
    char tag[64];
    wsprintfA(tag, "%s%s%lu", run, run[0] ? "-" : "", (unsigned long)GetCurrentProcessId());
    return tag;
}

// commandLine: the program's name and its arguments (no double quotes); the
// shell finds the program through PATH, wherever this machine installed it.
// Wine starts a Linux program without a process to wait on or pipes to
// read, so a shell (the one path every POSIX system has) runs it with its
// output and exit code going to files under /tmp, and the test waits for
// the exit code's file.
inline HostToolResult RunHostTool(const std::string& commandLine, DWORD timeoutMs = 60000)
{
    static LONG serial = 0;
    HostToolResult r;
    char stem[120];
    wsprintfA(stem, "/tmp/txhost-%s-%ld", HostUniqueTag().c_str(), InterlockedIncrement(&serial));
    const std::string out = std::string(stem) + ".out", rc = std::string(stem) + ".rc",
                      rcTmp = std::string(stem) + ".rc.tmp";
    auto win = [](const std::string& unixPath) {
        std::string w = "Z:" + unixPath;
        for (char& c : w)
            if (c == '/')
                c = '\\';
        return w;
    };
    std::string line = "/bin/sh -c \"" + commandLine + " >" + out + " 2>&1; echo $? >" + rcTmp + "; mv " + rcTmp +
                       " " + rc + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    r.started = CreateProcessA(win("/bin/sh").c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                               &pi) != FALSE;
    if (!r.started)
        return r;
    // Never waited on: the result file says when the command has ended.
    CChildProcess(pi).Close();
    const DWORD start = GetTickCount();
    while (GetFileAttributesA(win(rc).c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount() - start > timeoutMs) {
            r.started = false;
            return r;
        }
        Sleep(10);
    }
    r.output = ReadWholeFile(win(out));
    r.exitCode = (DWORD)atoi(ReadWholeFile(win(rc)).c_str());
    DeleteFileA(win(out).c_str());
    DeleteFileA(win(rc).c_str());
    return r;
}

// A folder under /tmp for one test program: its Linux and its wine path.
// It goes with its test unless the test failed: then what the tool wrote
// stays for a look (a full run would otherwise leave hundreds of megabytes
// of scans under /tmp).
struct SharedFolder {
    std::string unixPath;
    std::string winPath;

    explicit SharedFolder(const char* name)
    {
        char buf[160];
        wsprintfA(buf, "/tmp/%s-%s", name, HostUniqueTag().c_str());
        unixPath = buf;
        winPath = "Z:" + unixPath;
        for (char& c : winPath)
            if (c == '/')
                c = '\\';
        CreateDirectoryA(winPath.c_str(), nullptr);
    }
    ~SharedFolder()
    {
        if (!::testing::Test::HasFailure())
            RemoveTree(winPath);
    }
    SharedFolder(const SharedFolder&) = delete;
    SharedFolder& operator=(const SharedFolder&) = delete;
    std::string Unix(const std::string& file) const { return unixPath + "/" + file; }
    std::string Win(const std::string& file) const { return winPath + "\\" + file; }
};
