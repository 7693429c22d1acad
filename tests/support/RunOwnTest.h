#pragma once
// A test that spans processes: a private state file of the emulated
// scanner that this process and the ones it starts share (TX_EMU_STATE),
// and this test program run again with one test of its own.
#include <windows.h>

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

// This test program started again in a new process with one test of its
// own (disabled ones included), running beside the caller. The child
// inherits the environment, so it uses the emulated scanner of
// TX_EMU_STATE when the caller set it. A child still running when the
// object goes is ended.
class COwnTestProcess {
public:
    explicit COwnTestProcess(const wchar_t* filter)
    {
        WCHAR exe[MAX_PATH];
        GetModuleFileNameW(NULL, exe, MAX_PATH);
        std::wstring cmd = std::wstring(L"\"") + exe + L"\" --gtest_also_run_disabled_tests --gtest_filter=" + filter;
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        std::vector<WCHAR> line(cmd.begin(), cmd.end());
        line.push_back(0);
        if (!CreateProcessW(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &m_pi))
            m_pi = PROCESS_INFORMATION();
    }
    ~COwnTestProcess()
    {
        if (!m_pi.hProcess)
            return;
        Kill();
        CloseHandle(m_pi.hThread);
        CloseHandle(m_pi.hProcess);
    }
    COwnTestProcess(const COwnTestProcess&) = delete;
    COwnTestProcess& operator=(const COwnTestProcess&) = delete;

    bool Started() const { return m_pi.hProcess != NULL; }
    HANDLE Handle() const { return m_pi.hProcess; }
    DWORD Id() const { return m_pi.dwProcessId; }
    // The child's exit code; 0xFFFFFFFF when it did not start, 0xFFFFFFFE
    // when it did not end within the time-out.
    DWORD Wait(DWORD timeoutMs = 30000)
    {
        if (!m_pi.hProcess)
            return 0xFFFFFFFF;
        DWORD code = 0xFFFFFFFE;
        if (WaitForSingleObject(m_pi.hProcess, timeoutMs) == WAIT_OBJECT_0)
            GetExitCodeProcess(m_pi.hProcess, &code);
        return code;
    }
    // Ends the child at once, as a crash or the task manager would, and
    // waits until it has gone.
    void Kill()
    {
        if (m_pi.hProcess && WaitForSingleObject(m_pi.hProcess, 0) != WAIT_OBJECT_0) {
            TerminateProcess(m_pi.hProcess, 9);
            WaitForSingleObject(m_pi.hProcess, 30000);
        }
    }

private:
    PROCESS_INFORMATION m_pi = {};
};

// Runs this test program again with one test of its own and waits for it
// (COwnTestProcess). Answers the child's exit code; 0xFFFFFFFF when it did
// not start, 0xFFFFFFFE when it did not end within the time-out.
inline DWORD RunOwnTest(const wchar_t* filter, DWORD timeoutMs = 30000)
{
    COwnTestProcess child(filter);
    return child.Wait(timeoutMs);
}
