/*
 * Keeps the scanner state in a file shared by processes, with the log in a sibling .log file and
 * each transaction serialized by a named mutex derived from the path. The state file holds a
 * header, a directory of one entry per flash page at DirectoryOffset, the serialized core in a
 * fixed-size area, and then the flash page slots. Transact locks, and Load rereads only what the
 * header shows has changed (core by coreVersion, pages by pageSeq, log by generation and count).
 * The function then runs, and Save writes only what changed, the header last with its version
 * raised.
 */
#include "StateStoreFile.h"
#include "ByteStream.h"
#include "FlashCommands.h"

#include <cwctype>

namespace txemu {

// Environment variable that, when set, names the state file.
const wchar_t StatePathVariable[] = L"TX_EMU_STATE";

namespace {

const uint32_t StateFileMagic = 0x32534554;  // "TES2": Tx Emu State, paged layout
const uint32_t LayoutVersion = 1;
const uint32_t HeaderSize = 64;
const uint64_t DirectoryOffset = 4096;
const uint32_t EntrySize = 12;
// Room for the core: the device without flash and log is a few KiB; the
// memory pages a host writes live there too.
const uint64_t CoreCapacity = 4u << 20;

// One directory entry per flash page, over every area of FlashAreas in order.
size_t FlashPageCount()
{
    size_t n = 0;
    for (const FlashArea& a : FlashAreas)
        n += a.size / FlashPageSize;
    return n;
}

// Pages of earlier areas come first in the index: if the first area holds 4 pages, the first page
// of the second area is index 4. The test address - a.first < a.size comes after address >=
// a.first, so a.first + a.size is never formed. An address outside every area gives false.
bool PageIndex(uint32_t address, size_t* index)
{
    size_t base = 0;
    for (const FlashArea& a : FlashAreas) {
        if (address >= a.first && address - a.first < a.size) {
            *index = base + (address - a.first) / FlashPageSize;
            return true;
        }
        base += a.size / FlashPageSize;
    }
    return false;
}

// Inverse of PageIndex; an index past the last page gives 0.
uint32_t PageAddress(size_t index)
{
    for (const FlashArea& a : FlashAreas) {
        size_t n = a.size / FlashPageSize;
        if (index < n)
            return a.first + (uint32_t)index * FlashPageSize;
        index -= n;
    }
    return 0;
}

// The core starts at the first 4096-byte boundary after the directory. For 1000 pages, 4096 +
// 12000 = 16096, which rounds up to 16384.
uint64_t CoreOffset()
{
    uint64_t end = DirectoryOffset + (uint64_t)FlashPageCount() * EntrySize;
    return (end + 4095) / 4096 * 4096;
}

// Slot numbers start at 1 because 0 marks a page with no slot. Slot 1 begins right after the core
// area, and each slot holds one page.
uint64_t SlotOffset(uint32_t slot)
{
    return CoreOffset() + CoreCapacity + (uint64_t)(slot - 1) * FlashPageSize;
}

uint32_t Le32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

void PutLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (uint8_t)(v >> (8 * i));
}

// Positioned reads and writes: the handles are shared by the threads of the
// process, so no call depends on a file pointer.
bool ReadAt(HANDLE file, uint64_t offset, void* buf, size_t n)
{
    uint8_t* p = static_cast<uint8_t*>(buf);
    while (n > 0) {
        OVERLAPPED ov = {};
        ov.Offset = (DWORD)offset;
        ov.OffsetHigh = (DWORD)(offset >> 32);
        // Each call moves at most 1 GiB, which fits a DWORD. A read that returns no bytes, as at
        // end of file, fails the whole read instead of looping.
        DWORD chunk = n > 0x40000000 ? 0x40000000 : (DWORD)n;
        DWORD got = 0;
        if (!ReadFile(file, p, chunk, &got, &ov) || got == 0)
            return false;
        p += got;
        n -= got;
        offset += got;
    }
    return true;
}

bool WriteAt(HANDLE file, uint64_t offset, const void* buf, size_t n)
{
    const uint8_t* p = static_cast<const uint8_t*>(buf);
    while (n > 0) {
        OVERLAPPED ov = {};
        ov.Offset = (DWORD)offset;
        ov.OffsetHigh = (DWORD)(offset >> 32);
        DWORD chunk = n > 0x40000000 ? 0x40000000 : (DWORD)n;
        DWORD put = 0;
        if (!WriteFile(file, p, chunk, &put, &ov) || put == 0)
            return false;
        p += put;
        n -= put;
        offset += put;
    }
    return true;
}

bool Truncate(HANDLE file, uint64_t size)
{
    LARGE_INTEGER at;
    at.QuadPart = (LONGLONG)size;
    // Sets the size through the handle's file pointer; ReadAt and WriteAt pass explicit offsets
    // and do not depend on it.
    return SetFilePointerEx(file, at, NULL, FILE_BEGIN) && SetEndOfFile(file);
}

HANDLE OpenShared(const std::wstring& path)
{
    // OPEN_ALWAYS creates a missing file. A new file is empty, so its header cannot be read and
    // Load starts fresh. The share flags let other processes keep the same file open.
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, NULL);
}

bool ReadHeader(HANDLE file, FileStateStore::Header* h)
{
    uint8_t b[HeaderSize];
    // A file that is too short for a header, or has another magic or layout version, counts as
    // unreadable.
    if (!ReadAt(file, 0, b, sizeof b) || Le32(b) != StateFileMagic || Le32(b + 4) != LayoutVersion)
        return false;
    h->version = Le32(b + 8);
    h->coreVersion = Le32(b + 12);
    h->coreLength = Le32(b + 16);
    h->pageSeq = Le32(b + 20);
    h->slotCount = Le32(b + 24);
    h->logGeneration = Le32(b + 28);
    h->logCount = Le32(b + 32);
    h->logEnd = (uint64_t)Le32(b + 36) | (uint64_t)Le32(b + 40) << 32;
    // A core length beyond CoreCapacity also makes the header unreadable.
    return h->coreLength <= CoreCapacity;
}

void PutEntry(uint8_t* p, const FileStateStore::PageEntry& e)
{
    PutLe32(p, e.slot);
    PutLe32(p + 4, e.seq);
    PutLe32(p + 8, e.stored);
}

class MutexHold {
public:
    explicit MutexHold(HANDLE m) : m_m(m)
    {
        DWORD w = WaitForSingleObject(m, INFINITE);
        // An owner that died mid-transaction left at worst an unwritten
        // change; the header is written last.
        m_held = w == WAIT_OBJECT_0 || w == WAIT_ABANDONED;
    }
    ~MutexHold()
    {
        if (m_held)
            ReleaseMutex(m_m);
    }
    bool Held() const { return m_held; }

private:
    HANDLE m_m;
    bool m_held = false;
};

}  // namespace

// The name is kind, an underscore and 16 hex digits of a 64-bit hash of the path. Each character
// is upper-cased before hashing, so paths that differ only in letter case share one mutex.
std::wstring StateObjectName(const std::wstring& path, const wchar_t* kind)
{
    // Object names may not hold backslashes: one name per file, from its path.
    uint64_t h = 1469598103934665603ull;
    for (wchar_t c : path) {
        h ^= (uint64_t)std::towupper(c);
        h *= 1099511628211ull;
    }
    wchar_t name[96];
    wsprintfW(name, L"%s_%08lX%08lX", kind, (unsigned long)(h >> 32), (unsigned long)(h & 0xFFFFFFFFu));
    return name;
}

std::wstring DefaultStatePath()
{
    wchar_t dir[MAX_PATH];
    UINT n = GetWindowsDirectoryW(dir, MAX_PATH);
    // A failed or too-long answer falls back to a fixed path.
    if (n == 0 || n >= MAX_PATH)
        return L"C:\\windows\\TxEmuScanner.state";
    return std::wstring(dir) + L"\\TxEmuScanner.state";
}

std::wstring ConfiguredStatePath()
{
    wchar_t buf[MAX_PATH * 2];
    DWORD n = GetEnvironmentVariableW(StatePathVariable, buf, (DWORD)(sizeof buf / sizeof buf[0]));
    // An unset or empty variable, or a value longer than the buffer, gives the default path.
    if (n == 0 || n >= sizeof buf / sizeof buf[0])
        return DefaultStatePath();
    return std::wstring(buf, n);
}

// An empty path is resolved at first use from the environment.
FileStateStore::FileStateStore(std::wstring path) : m_path(std::move(path)) {}

std::wstring FileStateStore::ObjectName(const wchar_t* kind)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_path.empty())
        m_path = ConfiguredStatePath();
    return StateObjectName(m_path, kind);
}

FileStateStore::~FileStateStore()
{
    if (m_stateFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_stateFile);
    if (m_logFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_logFile);
    if (m_mutex)
        CloseHandle(m_mutex);
}

bool FileStateStore::Open()
{
    if (m_mutex && m_stateFile != INVALID_HANDLE_VALUE && m_logFile != INVALID_HANDLE_VALUE)
        return true;
    if (m_path.empty())
        m_path = ConfiguredStatePath();
    // Handles opened by an earlier, partly failed call are kept, and only the missing ones are
    // retried.
    if (!m_mutex)
        m_mutex = CreateMutexW(NULL, FALSE, StateObjectName(m_path, L"TxEmuState").c_str());
    if (!m_mutex)
        return false;
    if (m_stateFile == INVALID_HANDLE_VALUE)
        m_stateFile = OpenShared(m_path);
    if (m_logFile == INVALID_HANDLE_VALUE)
        m_logFile = OpenShared(m_path + L".log");
    // After a (re)open nothing cached is trusted, and the next Load compares against the file from
    // scratch.
    m_known = false;
    return m_stateFile != INVALID_HANDLE_VALUE && m_logFile != INVALID_HANDLE_VALUE;
}

bool FileStateStore::Transact(const std::function<void(ScannerState&)>& fn)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // A Transact from inside fn runs on the same in-memory state, which the outer Save then
    // writes; the recursive mutex lets this thread back in.
    if (m_depth > 0) {
        // A transaction inside one of ours already holds the files.
        fn(m_state);
        return true;
    }
    if (!Open())
        return false;
    MutexHold hold(m_mutex);
    // If the wait or the load fails, fn does not run and false is returned.
    if (!hold.Held() || !Load())
        return false;

    size_t oldCount = m_state.log.size();
    uint64_t mark = ++m_lastMark;
    // Stamping the first and last existing records lets SaveLog tell afterwards whether fn only
    // appended. If fn dropped, cleared or replaced old records, the stamps are no longer where
    // SaveLog looks.
    if (oldCount) {
        m_state.log.front().storeMark = mark;
        m_state.log.back().storeMark = mark;
    }
    // The depth is undone on scope exit, also when fn throws, so a later Transact is not taken for
    // a nested one.
    struct Depth {
        int& d;
        explicit Depth(int& x) : d(x) { ++d; }
        ~Depth() { --d; }
    };
    {
        Depth depth(m_depth);
        fn(m_state);
    }
    return Save(oldCount, mark);
}

void FileStateStore::StartFresh()
{
    // A new file (or not one of ours): a factory-fresh device, written
    // whole at the end of the transaction.
    m_state = ScannerState();
    m_header = Header();
    m_coreBytes.clear();
    m_pages.assign(FlashPageCount(), PageEntry());
    m_logKnown = false;
    // m_takeOver makes Save truncate the file and write the core, every page, the log and the
    // header.
    m_takeOver = true;
    m_known = true;
}

bool FileStateStore::Load()
{
    Header h;
    if (!ReadHeader(m_stateFile, &h)) {
        // A header that cannot be read starts a fresh device, unless one is already being set up.
        if (!(m_known && m_takeOver))
            StartFresh();
        return true;
    }
    if (m_known && !m_takeOver && h.version == m_header.version)
        return true;  // nobody wrote since our last transaction
    // On first load, or after a takeover, the cache is emptied and its sequence numbers are set
    // one past the file's. This makes LoadCore read the core and LoadPages read the whole
    // directory instead of matching.
    if (!m_known || m_takeOver) {
        m_state = ScannerState();
        m_header = Header();
        m_pages.assign(FlashPageCount(), PageEntry());
        m_header.pageSeq = h.pageSeq + 1;  // differs: read the whole directory
        m_header.coreVersion = h.coreVersion + 1;
        m_logKnown = false;
        m_takeOver = false;
    }
    // A failed read drops trust in the cache, so the next transaction starts its load over.
    if (!LoadCore(h) || !LoadPages(h) || !LoadLog(h)) {
        m_known = false;
        return false;
    }
    // The file's header is adopted only once every part matches it.
    m_header = h;
    m_known = true;
    return true;
}

bool FileStateStore::LoadCore(const Header& h)
{
    if (h.coreVersion == m_header.coreVersion)
        return true;
    std::vector<uint8_t> bytes(h.coreLength);
    if (!bytes.empty() && !ReadAt(m_stateFile, CoreOffset(), bytes.data(), bytes.size()))
        return false;
    if (!DeserializeCore(bytes, &m_state)) {
        // Bytes of another build: the device starts over, its flash kept.
        ScannerState fresh;
        bytes = SerializeCore(fresh);
        DeserializeCore(bytes, &m_state);
    }
    // m_coreBytes holds the bytes just read, or after a fallback the fresh core's bytes; SaveCore
    // compares against them.
    m_coreBytes = std::move(bytes);
    return true;
}

bool FileStateStore::LoadPages(const Header& h)
{
    FlashState& flash = m_state.device.flash;
    if (h.pageSeq != m_header.pageSeq) {
        // Another process changed pages: read the directory, then the
        // pages whose entries moved on.
        size_t count = FlashPageCount();
        std::vector<uint8_t> dir(count * EntrySize);
        if (!ReadAt(m_stateFile, DirectoryOffset, dir.data(), dir.size()))
            return false;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* p = dir.data() + i * EntrySize;
            PageEntry e;
            e.slot = Le32(p);
            e.seq = Le32(p + 4);
            e.stored = Le32(p + 8);
            PageEntry& mine = m_pages[i];
            // An unchanged entry keeps the cached page. A stored entry with a slot is read from
            // that slot, and any other entry removes the page.
            if (e.seq == mine.seq && e.slot == mine.slot && e.stored == mine.stored)
                continue;
            uint32_t address = PageAddress(i);
            if (e.stored && e.slot) {
                std::vector<uint8_t> bytes(FlashPageSize);
                if (!ReadAt(m_stateFile, SlotOffset(e.slot), bytes.data(), bytes.size()))
                    return false;
                flash.flashPages[address] = std::move(bytes);
            } else {
                flash.flashPages.erase(address);
            }
            mine = e;
        }
    }
    // Pages just loaded are not changes made by this process and must not be written back.
    flash.changedPages.clear();
    flash.allPagesChanged = false;
    return true;
}

bool FileStateStore::LoadLog(const Header& h)
{
    uint64_t from = 0;
    uint32_t have = 0;
    // With the same generation and no fewer records, only the tail after the cached logEnd is
    // read. Example: a cache of 10 records ending at 5000 and a header of 12 ending at 5600 reads
    // 600 bytes and parses records 10 and 11. Otherwise the log is read from the start.
    if (m_logKnown && h.logGeneration == m_header.logGeneration && h.logCount >= m_header.logCount) {
        if (h.logCount == m_header.logCount)
            return true;
        from = m_header.logEnd;  // only what others appended since
        have = m_header.logCount;
    } else {
        m_state.log.clear();
    }
    // An end before the cached one cannot belong to an appended log.
    if (h.logEnd < from)
        return false;
    std::vector<uint8_t> bytes((size_t)(h.logEnd - from));
    if (!bytes.empty() && !ReadAt(m_logFile, from, bytes.data(), bytes.size()))
        return false;
    ByteReader r(bytes);
    for (uint32_t i = have; i < h.logCount; ++i) {
        std::vector<uint8_t> one = r.Blob();
        ByteReader rr(one);
        LogRecord e;
        if (!r.Ok() || !GetLogRecord(rr, &e)) {
            // A torn or foreign log: keep what was whole; the next save rewrites it.
            m_logKnown = false;
            return true;
        }
        m_state.log.push_back(std::move(e));
    }
    m_logKnown = true;
    return true;
}

bool FileStateStore::Save(size_t oldLogCount, uint64_t mark)
{
    // A takeover counts as a change even if fn changed nothing, so the header is written.
    bool changed = m_takeOver;
    // A takeover first empties the state file, dropping whatever bytes it held.
    if (m_takeOver && !Truncate(m_stateFile, 0)) {
        m_known = false;
        return false;
    }
    // Parts are saved in the order core, pages, log; the first failure skips the rest and the
    // header.
    bool ok = SaveCore(&changed) && SavePages(&changed) && SaveLog(oldLogCount, mark, &changed);
    // The header is written only when something changed; its raised version tells other processes
    // to reload.
    if (ok && changed) {
        ++m_header.version;
        ok = WriteHeader();
    }
    if (!ok) {
        m_known = false;  // read everything again next time
        return false;
    }
    m_takeOver = false;
    return true;
}

bool FileStateStore::SaveCore(bool* changed)
{
    std::vector<uint8_t> bytes = SerializeCore(m_state);
    // The core is written only on a takeover or when its bytes differ from those last read or
    // written.
    if (bytes == m_coreBytes && !m_takeOver)
        return true;
    if (bytes.size() > CoreCapacity || !WriteAt(m_stateFile, CoreOffset(), bytes.data(), bytes.size()))
        return false;
    m_coreBytes = std::move(bytes);
    m_header.coreLength = (uint32_t)m_coreBytes.size();
    ++m_header.coreVersion;
    *changed = true;
    return true;
}

bool FileStateStore::SavePages(bool* changed)
{
    FlashState& flash = m_state.device.flash;
    // In all mode, every page with a stored entry or with a page in memory is rewritten, and the
    // directory goes out whole at the end. Otherwise only changedPages are visited, and each entry
    // is written right after its slot.
    bool all = flash.allPagesChanged || m_takeOver;
    if (!all && flash.changedPages.empty())
        return true;
    std::vector<size_t> touched;
    if (all) {
        for (size_t i = 0; i < m_pages.size(); ++i)
            if (m_pages[i].stored || flash.flashPages.count(PageAddress(i)))
                touched.push_back(i);
    } else {
        for (uint32_t address : flash.changedPages) {
            size_t i;
            if (PageIndex(address, &i))
                touched.push_back(i);
        }
    }
    for (size_t i : touched) {
        PageEntry& e = m_pages[i];
        auto it = flash.flashPages.find(PageAddress(i));
        // A page of any size other than FlashPageSize is saved as not stored.
        bool stored = it != flash.flashPages.end() && it->second.size() == FlashPageSize;
        if (stored) {
            // A page keeps its slot once it has one, even after it is removed. New slots come from
            // slotCount, so no two pages share one.
            if (!e.slot)
                e.slot = ++m_header.slotCount;
            if (!WriteAt(m_stateFile, SlotOffset(e.slot), it->second.data(), FlashPageSize))
                return false;
        }
        e.stored = stored ? 1 : 0;
        // Each touched entry gets a new seq, so LoadPages in other processes sees it as changed.
        e.seq = ++m_header.pageSeq;
        if (!all) {
            uint8_t b[EntrySize];
            PutEntry(b, e);
            if (!WriteAt(m_stateFile, DirectoryOffset + i * EntrySize, b, sizeof b))
                return false;
        }
    }
    if (all) {
        std::vector<uint8_t> dir(m_pages.size() * EntrySize);
        for (size_t i = 0; i < m_pages.size(); ++i)
            PutEntry(dir.data() + i * EntrySize, m_pages[i]);
        if (!WriteAt(m_stateFile, DirectoryOffset, dir.data(), dir.size()))
            return false;
        // Raised once more so that the header's pageSeq changes even when no page was touched, as
        // after a takeover of a file with no flash pages.
        ++m_header.pageSeq;
    }
    flash.changedPages.clear();
    flash.allPagesChanged = false;
    *changed = true;
    return true;
}

bool FileStateStore::SaveLog(size_t oldCount, uint64_t mark, bool* changed)
{
    const std::deque<LogRecord>& log = m_state.log;
    size_t n = log.size();
    // Entries only added at the end: append them. Anything else (a clear, a
    // reset, a chunk of the oldest dropped): write the log anew under a new
    // generation.
    bool appendOnly = m_logKnown && n >= oldCount &&
                      (oldCount == 0 || (log.front().storeMark == mark && log[oldCount - 1].storeMark == mark));
    // appendOnly needs a log cache that matches the file and both Transact stamps still on the
    // first record and on record oldCount-1. When there is nothing to append, the file and header
    // stay as they are.
    if (appendOnly && n == oldCount)
        return true;
    size_t first = appendOnly ? oldCount : 0;
    // Each record as a blob (its length, then its bytes), written a piece
    // at a time: a rewrite of a full log builds no copy of the whole file.
    const size_t Piece = 1u << 20;
    std::vector<uint8_t>& out = m_logOut.Result();
    out.clear();
    uint64_t at = appendOnly ? m_header.logEnd : 0;
    uint64_t end = at;
    for (size_t i = first; i < n; ++i) {
        const size_t start = out.size();
        // A zero length goes first and is patched with the record's length once the record is
        // written.
        m_logOut.U32(0);
        PutLogRecord(m_logOut, log[i]);
        const uint32_t length = (uint32_t)(out.size() - start - 4);
        for (int b = 0; b < 4; ++b)
            out[start + b] = (uint8_t)(length >> (8 * b));
        if (out.size() >= Piece || i + 1 == n) {
            if (!WriteAt(m_logFile, end, out.data(), out.size()))
                return false;
            end += out.size();
            out.clear();
        }
    }
    // A rewrite cuts the file at the new end and raises the generation, so other processes drop
    // their cached log and read it whole.
    if (!appendOnly) {
        if (!Truncate(m_logFile, end))
            return false;
        ++m_header.logGeneration;
    }
    m_header.logCount = (uint32_t)n;
    m_header.logEnd = end;
    m_logKnown = true;
    *changed = true;
    return true;
}

bool FileStateStore::WriteHeader()
{
    // Same layout that ReadHeader reads; the bytes after logEnd stay zero.
    uint8_t b[HeaderSize] = {};
    PutLe32(b, StateFileMagic);
    PutLe32(b + 4, LayoutVersion);
    PutLe32(b + 8, m_header.version);
    PutLe32(b + 12, m_header.coreVersion);
    PutLe32(b + 16, m_header.coreLength);
    PutLe32(b + 20, m_header.pageSeq);
    PutLe32(b + 24, m_header.slotCount);
    PutLe32(b + 28, m_header.logGeneration);
    PutLe32(b + 32, m_header.logCount);
    PutLe32(b + 36, (uint32_t)m_header.logEnd);
    PutLe32(b + 40, (uint32_t)(m_header.logEnd >> 32));
    return WriteAt(m_stateFile, 0, b, sizeof b);
}

}  // namespace txemu
