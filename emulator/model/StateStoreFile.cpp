#include "StateStoreFile.h"
#include "ByteStream.h"

#include <cwctype>

namespace txemu {

const wchar_t StatePathVariable[] = L"TX_EMU_STATE";

namespace {

const uint32_t StateFileMagic = 0x54534554;  // "TEST" little-endian: Tx Emu STate
const uint32_t LogFileMagic = 0x474C4554;    // "TELG"
const DWORD StateHeaderSize = 12;            // magic, version, length
const DWORD LogHeaderSize = 16;              // magic, generation, count, 0

uint32_t Le32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

void PutLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (uint8_t)(v >> (8 * i));
}

uint64_t FileSize(HANDLE file)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        return 0;
    return (uint64_t)size.QuadPart;
}

bool ReadAt(HANDLE file, uint64_t offset, void* buf, size_t n)
{
    LARGE_INTEGER at;
    at.QuadPart = (LONGLONG)offset;
    if (!SetFilePointerEx(file, at, NULL, FILE_BEGIN))
        return false;
    uint8_t* p = static_cast<uint8_t*>(buf);
    while (n > 0) {
        DWORD chunk = n > 0x40000000 ? 0x40000000 : (DWORD)n;
        DWORD got = 0;
        if (!ReadFile(file, p, chunk, &got, NULL) || got == 0)
            return false;
        p += got;
        n -= got;
    }
    return true;
}

bool WriteAt(HANDLE file, uint64_t offset, const void* buf, size_t n)
{
    LARGE_INTEGER at;
    at.QuadPart = (LONGLONG)offset;
    if (!SetFilePointerEx(file, at, NULL, FILE_BEGIN))
        return false;
    const uint8_t* p = static_cast<const uint8_t*>(buf);
    while (n > 0) {
        DWORD chunk = n > 0x40000000 ? 0x40000000 : (DWORD)n;
        DWORD put = 0;
        if (!WriteFile(file, p, chunk, &put, NULL) || put == 0)
            return false;
        p += put;
        n -= put;
    }
    return true;
}

HANDLE OpenShared(const std::wstring& path)
{
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, NULL);
}

// The device part of a state, without its log.
std::vector<uint8_t> SerializeWithoutLog(ScannerState& state)
{
    std::deque<LogRecord> log;
    log.swap(state.log);
    std::vector<uint8_t> bytes = SerializeState(state);
    log.swap(state.log);
    return bytes;
}

// Mutex names may not hold backslashes: one name per file, from its path.
std::wstring MutexNameFor(const std::wstring& path)
{
    uint64_t h = 1469598103934665603ull;
    for (wchar_t c : path) {
        h ^= (uint64_t)std::towupper(c);
        h *= 1099511628211ull;
    }
    wchar_t name[64];
    wsprintfW(name, L"TxEmuState_%08lX%08lX", (unsigned long)(h >> 32), (unsigned long)(h & 0xFFFFFFFFu));
    return name;
}

class FileHandle {
public:
    explicit FileHandle(HANDLE h) : m_h(h) {}
    ~FileHandle()
    {
        if (m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
    }
    HANDLE Get() const { return m_h; }
    bool Valid() const { return m_h != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_h;
};

class MutexHold {
public:
    explicit MutexHold(HANDLE m) : m_m(m)
    {
        DWORD w = WaitForSingleObject(m, INFINITE);
        // An owner that died mid-transaction left at worst an unwritten
        // change; the files themselves are still whole or rejected on load.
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

std::wstring DefaultStatePath()
{
    wchar_t dir[MAX_PATH];
    UINT n = GetWindowsDirectoryW(dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return L"C:\\windows\\TxEmuScanner.state";
    return std::wstring(dir) + L"\\TxEmuScanner.state";
}

std::wstring ConfiguredStatePath()
{
    wchar_t buf[MAX_PATH * 2];
    DWORD n = GetEnvironmentVariableW(StatePathVariable, buf, (DWORD)(sizeof buf / sizeof buf[0]));
    if (n == 0 || n >= sizeof buf / sizeof buf[0])
        return DefaultStatePath();
    return std::wstring(buf, n);
}

FileStateStore::FileStateStore(std::wstring path) : m_path(std::move(path)) {}

FileStateStore::~FileStateStore()
{
    if (m_mutex)
        CloseHandle(m_mutex);
}

bool FileStateStore::Open()
{
    if (m_mutex)
        return true;
    if (m_path.empty())
        m_path = ConfiguredStatePath();
    m_mutex = CreateMutexW(NULL, FALSE, MutexNameFor(m_path).c_str());
    return m_mutex != NULL;
}

bool FileStateStore::Transact(const std::function<void(ScannerState&)>& fn)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_depth > 0) {
        // A transaction inside one of ours already holds the files.
        fn(m_state);
        return true;
    }
    if (!Open())
        return false;
    MutexHold hold(m_mutex);
    if (!hold.Held())
        return false;
    FileHandle stateFile(OpenShared(m_path));
    FileHandle logFile(OpenShared(m_path + L".log"));
    if (!stateFile.Valid() || !logFile.Valid() || !LoadState(stateFile.Get()) || !LoadLog(logFile.Get()))
        return false;

    size_t oldCount = m_state.log.size();
    uint64_t mark = ++m_lastMark;
    if (oldCount) {
        m_state.log.front().storeMark = mark;
        m_state.log.back().storeMark = mark;
    }
    struct Depth {
        int& d;
        explicit Depth(int& x) : d(x) { ++d; }
        ~Depth() { --d; }
    };
    {
        Depth depth(m_depth);
        fn(m_state);
    }
    bool savedState = SaveState(stateFile.Get());
    bool savedLog = SaveLog(logFile.Get(), oldCount, mark);
    return savedState && savedLog;
}

bool FileStateStore::LoadState(HANDLE file)
{
    uint64_t size = FileSize(file);
    uint8_t head[StateHeaderSize];
    if (size < StateHeaderSize || !ReadAt(file, 0, head, sizeof head) || Le32(head) != StateFileMagic) {
        // A new file (or not one of ours): a factory-fresh device.
        if (m_stateKnown && m_stateVersion == 0)
            return true;
        std::deque<LogRecord> log;
        log.swap(m_state.log);
        m_state = ScannerState();
        m_state.log.swap(log);
        m_stateBytes = SerializeWithoutLog(m_state);
        m_stateVersion = 0;
        m_stateKnown = true;
        return true;
    }
    uint32_t version = Le32(head + 4);
    if (m_stateKnown && version == m_stateVersion)
        return true;
    uint32_t length = Le32(head + 8);
    std::vector<uint8_t> bytes(length);
    if (size - StateHeaderSize < length || !ReadAt(file, StateHeaderSize, bytes.data(), length))
        return false;
    ScannerState loaded;
    if (!DeserializeState(bytes, &loaded)) {
        // Bytes of another build: start over from a fresh device.
        bytes = SerializeWithoutLog(loaded);
    }
    loaded.log.swap(m_state.log);
    m_state = std::move(loaded);
    m_stateBytes = std::move(bytes);
    m_stateVersion = version;
    m_stateKnown = true;
    return true;
}

bool FileStateStore::SaveState(HANDLE file)
{
    std::vector<uint8_t> bytes = SerializeWithoutLog(m_state);
    if (bytes == m_stateBytes)
        return true;
    uint32_t version = m_stateVersion + 1;
    if (version == 0)
        version = 1;  // 0 stands for "no file yet"
    std::vector<uint8_t> out(StateHeaderSize);
    PutLe32(out.data(), StateFileMagic);
    PutLe32(out.data() + 4, version);
    PutLe32(out.data() + 8, (uint32_t)bytes.size());
    out.insert(out.end(), bytes.begin(), bytes.end());
    if (!WriteAt(file, 0, out.data(), out.size()) || !SetEndOfFile(file)) {
        m_stateKnown = false;  // read it again next time
        return false;
    }
    m_stateBytes = std::move(bytes);
    m_stateVersion = version;
    return true;
}

bool FileStateStore::LoadLog(HANDLE file)
{
    uint64_t size = FileSize(file);
    uint8_t head[LogHeaderSize];
    if (size < LogHeaderSize || !ReadAt(file, 0, head, sizeof head) || Le32(head) != LogFileMagic) {
        if (m_logKnown && m_logGeneration == 0 && m_logCount == 0)
            return true;
        m_state.log.clear();
        m_logGeneration = 0;
        m_logCount = 0;
        m_logEnd = LogHeaderSize;
        m_logKnown = true;
        return true;
    }
    uint32_t generation = Le32(head + 4);
    uint32_t count = Le32(head + 8);
    uint64_t from = LogHeaderSize;
    uint32_t have = 0;
    if (m_logKnown && generation == m_logGeneration && count >= m_logCount) {
        if (count == m_logCount)
            return true;
        from = m_logEnd;  // only what others appended since
        have = m_logCount;
    } else {
        m_state.log.clear();
    }
    if (size < from)
        return false;
    std::vector<uint8_t> bytes((size_t)(size - from));
    if (!bytes.empty() && !ReadAt(file, from, bytes.data(), bytes.size()))
        return false;
    ByteReader r(bytes);
    for (uint32_t i = have; i < count; ++i) {
        std::vector<uint8_t> one = r.Blob();
        ByteReader rr(one);
        LogRecord e;
        if (!r.Ok() || !GetLogRecord(rr, &e)) {
            // A torn or foreign log: keep what was whole; the next save rewrites it.
            m_logGeneration = generation;
            m_logKnown = false;
            return true;
        }
        m_state.log.push_back(std::move(e));
        from += 4 + one.size();
    }
    m_logGeneration = generation;
    m_logCount = count;
    m_logEnd = from;
    m_logKnown = true;
    return true;
}

bool FileStateStore::SaveLog(HANDLE file, size_t oldCount, uint64_t mark)
{
    const std::deque<LogRecord>& log = m_state.log;
    size_t n = log.size();
    // Entries only added at the end: append them. Anything else (a clear, a
    // reset, the oldest dropped): write the log anew under a new generation.
    bool appendOnly = m_logKnown && n >= oldCount &&
                      (oldCount == 0 || (log.front().storeMark == mark && log[oldCount - 1].storeMark == mark));
    if (appendOnly && n == oldCount)
        return true;
    size_t first = appendOnly ? oldCount : 0;
    ByteWriter w;
    for (size_t i = first; i < n; ++i) {
        ByteWriter one;
        PutLogRecord(one, log[i]);
        w.Blob(one.Result());
    }
    uint32_t generation = appendOnly ? m_logGeneration : m_logGeneration + 1;
    uint8_t head[LogHeaderSize] = {};
    PutLe32(head, LogFileMagic);
    PutLe32(head + 4, generation);
    PutLe32(head + 8, (uint32_t)n);
    uint64_t at = appendOnly ? m_logEnd : LogHeaderSize;
    const std::vector<uint8_t>& body = w.Result();
    bool ok = WriteAt(file, at, body.data(), body.size()) && (appendOnly || SetEndOfFile(file)) &&
              WriteAt(file, 0, head, sizeof head);
    if (!ok) {
        m_logKnown = false;
        return false;
    }
    m_logGeneration = generation;
    m_logCount = (uint32_t)n;
    m_logEnd = at + body.size();
    m_logKnown = true;
    return true;
}

}  // namespace txemu
