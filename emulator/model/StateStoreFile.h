#pragma once
// The scanner's state in files shared by every process of the machine: the
// device, its pages and planned faults in one file, the command log in a
// second one beside it (path + ".log") that normally only grows. A named
// mutex derived from the path makes each transaction (load, change, save)
// atomic across processes; a version word at the head of each file lets a
// process skip the read when nobody else wrote since its last transaction.
#include "StateStore.h"

#include <windows.h>

#include <string>

namespace txemu {

// Environment variable naming the state file (a Windows path); without it
// every process shares DefaultStatePath().
extern const wchar_t StatePathVariable[];  // L"TX_EMU_STATE"
std::wstring DefaultStatePath();
// The variable's value, else the default.
std::wstring ConfiguredStatePath();

class FileStateStore : public StateStore {
public:
    // An empty path: ConfiguredStatePath() at the first transaction.
    explicit FileStateStore(std::wstring path = std::wstring());
    ~FileStateStore() override;
    FileStateStore(const FileStateStore&) = delete;
    FileStateStore& operator=(const FileStateStore&) = delete;

    bool Transact(const std::function<void(ScannerState&)>& fn) override;

    const std::wstring& Path() const { return m_path; }

private:
    bool Open();
    bool LoadState(HANDLE file);
    bool SaveState(HANDLE file);
    bool LoadLog(HANDLE file);
    bool SaveLog(HANDLE file, size_t oldCount, uint64_t mark);

    std::recursive_mutex m_lock;
    int m_depth = 0;
    std::wstring m_path;
    HANDLE m_mutex = NULL;
    ScannerState m_state;
    std::vector<uint8_t> m_stateBytes;  // m_state without its log, as last loaded or saved
    uint32_t m_stateVersion = 0;
    bool m_stateKnown = false;
    uint32_t m_logGeneration = 0;
    uint32_t m_logCount = 0;             // records of m_state.log in the file
    uint64_t m_logEnd = 0;               // file offset after the last of them
    bool m_logKnown = false;
    uint64_t m_lastMark = 0;
};

}  // namespace txemu
