#pragma once
// The scanner's state in files shared by every process of the machine, kept
// so that a transaction costs in proportion to what it touches:
//  - the state file: a header (versions and counts), a directory of the
//    flash pages, the device core (everything but flash and log, a few KiB)
//    and one slot per flash page ever written, each written by itself;
//  - the command log beside it (path + ".log"), records appended in turn.
// A named mutex derived from the path makes each transaction atomic across
// processes; the header's versions let a process read only what others
// changed since its last transaction. Handles and the mutex stay open for
// the life of the store.
#include "StateStore.h"

#include "ByteStream.h"

#include <windows.h>

#include <string>

namespace txemu {

// Environment variable naming the state file (a Windows path); without it
// every process shares DefaultStatePath().
extern const wchar_t StatePathVariable[];  // L"TX_EMU_STATE"
std::wstring DefaultStatePath();
// The variable's value, else the default.
std::wstring ConfiguredStatePath();
// The name of a named kernel object of this kind that belongs to the state
// file at path: every process that opens the file meets the same object.
std::wstring StateObjectName(const std::wstring& path, const wchar_t* kind);

class FileStateStore : public StateStore {
public:
    // An empty path: ConfiguredStatePath() at the first transaction.
    explicit FileStateStore(std::wstring path = std::wstring());
    ~FileStateStore() override;
    FileStateStore(const FileStateStore&) = delete;
    FileStateStore& operator=(const FileStateStore&) = delete;

    bool Transact(const std::function<void(ScannerState&)>& fn) override;

    const std::wstring& Path() const { return m_path; }
    // StateObjectName of the file this store uses (settling the path as the
    // first transaction would).
    std::wstring ObjectName(const wchar_t* kind);

    // One entry of the flash-page directory as the file holds it.
    struct PageEntry {
        uint32_t slot = 0;    // 1-based slot of the page's bytes; 0: none yet
        uint32_t seq = 0;     // page change that last set this entry
        uint32_t stored = 0;  // 1: the slot holds the page; 0: erased
    };
    // What the header holds.
    struct Header {
        uint32_t version = 0;      // bumped by every save
        uint32_t coreVersion = 0;
        uint32_t coreLength = 0;
        uint32_t pageSeq = 0;
        uint32_t slotCount = 0;
        uint32_t logGeneration = 0;
        uint32_t logCount = 0;
        uint64_t logEnd = 0;
    };

private:
    bool Open();
    bool Load();
    void StartFresh();
    bool LoadCore(const Header& h);
    bool LoadPages(const Header& h);
    bool LoadLog(const Header& h);
    bool Save(size_t oldLogCount, uint64_t mark);
    bool SaveCore(bool* changed);
    bool SavePages(bool* changed);
    bool SaveLog(size_t oldCount, uint64_t mark, bool* changed);
    bool WriteHeader();

    std::recursive_mutex m_lock;
    int m_depth = 0;
    std::wstring m_path;
    HANDLE m_mutex = NULL;
    HANDLE m_stateFile = INVALID_HANDLE_VALUE;
    HANDLE m_logFile = INVALID_HANDLE_VALUE;
    ScannerState m_state;
    Header m_header;                    // as this store last read or wrote it
    bool m_known = false;               // m_state matches m_header
    bool m_takeOver = false;            // the file is not ours yet: write it whole
    std::vector<uint8_t> m_coreBytes;   // core as last loaded or saved
    std::vector<PageEntry> m_pages;     // directory as last loaded or saved
    bool m_logKnown = false;
    // The log's bytes on their way to the file, a piece at a time: kept
    // between saves, so a rewrite of the whole log reuses warm memory.
    ByteWriter m_logOut;
    uint64_t m_lastMark = 0;
};

}  // namespace txemu
