#pragma once
// A test that spans processes: a private state file of the emulated
// scanner that this process and the ones it starts share (TX_EMU_STATE),
// and this test program run again with one test of its own.
#include "ChildProcess.h"

#include <windows.h>

#include <string>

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

// Runs this test program again in a new process with one test of its own
// (disabled ones included). The child inherits the environment, so it uses
// the emulated scanner of TX_EMU_STATE when the caller set it. Answers the
// child's exit code; 0xFFFFFFFF when it did not start, 0xFFFFFFFE when it
// did not end within the time-out.
inline DWORD RunOwnTest(const wchar_t* filter, DWORD timeoutMs = 30000)
{
    WCHAR exe[MAX_PATH];
    GetModuleFileNameW(NULL, exe, MAX_PATH);
    return RunToEnd(std::wstring(L"\"") + exe + L"\" --gtest_also_run_disabled_tests --gtest_filter=" + filter,
                    timeoutMs);
}
