#pragma once
// A test that spans processes: a private state file of the emulated
// scanner that this process and the ones it starts share (TX_EMU_STATE),
// and this test program run again with one test of its own.
#include "ChildProcess.h"
#include "FileHelpers.h"
#include "HandleOwner.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The state file, named after the process and a tag; set for the object's
// life, removed (with its log) before and after.
class CSharedEmuStateFile {
public:
    explicit CSharedEmuStateFile(const wchar_t* tag)
    {
        WCHAR dir[MAX_PATH];
        GetTempPathW(MAX_PATH, dir);
        WCHAR name[MAX_PATH];
        wsprintfW(name, L"%s%s-%lu.state", dir, tag, (unsigned long)GetCurrentProcessId());
        m_path = name;
        Remove();
        m_set = SetEnvironmentVariableW(L"TX_EMU_STATE", m_path.c_str()) != FALSE;
    }
    ~CSharedEmuStateFile()
    {
        SetEnvironmentVariableW(L"TX_EMU_STATE", NULL);
        Remove();
    }
    CSharedEmuStateFile(const CSharedEmuStateFile&) = delete;
    CSharedEmuStateFile& operator=(const CSharedEmuStateFile&) = delete;
    bool IsSet() const { return m_set; }

private:
    void Remove() const
    {
        DeleteFileW(m_path.c_str());
        DeleteFileW((m_path + L".log").c_str());
    }
    std::wstring m_path;
    bool m_set = false;
};

// Whether a test program's output and exit code show that the one test
// asked for ran and passed, and nothing else ran: a filter that matched no
// test, or more than one, would otherwise pass for it.
inline ::testing::AssertionResult RanAndPassedOnly(const std::string& test, DWORD exitCode, const std::string& output)
{
    int runs = 0;
    bool ranIt = false, passedIt = false, oneTestPassed = false, anyFailed = false;
    size_t pos = 0;
    while (pos < output.size()) {
        size_t end = output.find('\n', pos);
        if (end == std::string::npos)
            end = output.size();
        std::string line = output.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        pos = end + 1;
        if (line.compare(0, 13, "[ RUN      ] ") == 0) {
            ++runs;
            ranIt = ranIt || line.substr(13) == test;
        } else if (line.compare(0, 13, "[       OK ] ") == 0) {
            passedIt = passedIt || line.compare(13, test.size() + 2, test + " (") == 0;
        } else if (line == "[  PASSED  ] 1 test.") {
            oneTestPassed = true;
        } else if (line.compare(0, 12, "[  FAILED  ]") == 0) {
            anyFailed = true;
        }
    }
    if (exitCode == 0 && runs == 1 && ranIt && passedIt && oneTestPassed && !anyFailed)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << test << ": exit code " << exitCode << ", " << runs
                                         << " test(s) ran" << (ranIt ? "" : ", not this one") << "\n"
                                         << output;
}

// This test program started again in a new process with one test of its
// own (disabled ones included), running beside the caller, its output
// caught in a file. The child inherits the environment, so it uses the
// emulated scanner of TX_EMU_STATE when the caller set it. A child still
// running when the object goes is ended.
class COwnTestProcess {
public:
    explicit COwnTestProcess(const wchar_t* test) : m_test(test, test + wcslen(test))
    {
        WCHAR exe[MAX_PATH];
        GetModuleFileNameW(NULL, exe, MAX_PATH);
        WCHAR dir[MAX_PATH], file[MAX_PATH];
        GetTempPathW(MAX_PATH, dir);
        if (!GetTempFileNameW(dir, L"txr", 0, file))
            return;
        m_output = file;
        SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
        CHandle out(CreateFileW(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, NULL));
        if (!out.IsValid())
            return;
        std::wstring cmd = std::wstring(L"\"") + exe + L"\" --gtest_also_run_disabled_tests --gtest_filter=" + test;
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = out;
        si.hStdError = out;
        std::vector<WCHAR> line(cmd.begin(), cmd.end());
        line.push_back(0);
        PROCESS_INFORMATION pi = {};
        if (CreateProcessW(NULL, line.data(), NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi))
            m_child.Reset(pi);
    }
    ~COwnTestProcess()
    {
        Kill();
        if (!m_output.empty())
            DeleteFileW(m_output.c_str());
    }
    COwnTestProcess(const COwnTestProcess&) = delete;
    COwnTestProcess& operator=(const COwnTestProcess&) = delete;

    bool Started() const { return m_child.hProcess.IsValid(); }
    HANDLE Handle() const { return m_child.hProcess; }
    DWORD Id() const { return m_child.dwProcessId; }
    // Waits for the child; passes when exactly its one test ran and passed.
    // A child still running after the time-out is ended.
    ::testing::AssertionResult Result(DWORD timeoutMs = 30000)
    {
        if (!Started())
            return ::testing::AssertionFailure() << m_test << ": did not start";
        const bool ended = WaitForSingleObject(m_child.hProcess, timeoutMs) == WAIT_OBJECT_0;
        if (!ended)
            Kill();
        DWORD code = 0xFFFFFFFF;
        GetExitCodeProcess(m_child.hProcess, &code);
        const std::string text = ReadWholeFile(m_output);
        if (!ended)
            return ::testing::AssertionFailure() << m_test << ": still running after " << timeoutMs << " ms, ended\n"
                                                 << text;
        return RanAndPassedOnly(m_test, code, text);
    }
    // Ends the child at once, as a crash or the task manager would, and
    // waits until it has gone.
    void Kill()
    {
        if (Started() && WaitForSingleObject(m_child.hProcess, 0) != WAIT_OBJECT_0) {
            TerminateProcess(m_child.hProcess, 9);
            WaitForSingleObject(m_child.hProcess, 30000);
        }
    }

private:
    std::string m_test;
    std::wstring m_output;
    CChildProcess m_child;
};

// Runs this test program again with one test of its own and waits for it
// (COwnTestProcess): passes when exactly that test ran and passed.
inline ::testing::AssertionResult RunOwnTest(const wchar_t* test, DWORD timeoutMs = 30000)
{
    COwnTestProcess child(test);
    return child.Result(timeoutMs);
}
