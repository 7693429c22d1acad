#include "JobPipeServer.h"
#include "PluginSecurity.h"
#include "SvcLog.h"

namespace {

const wchar_t kPipePrefix[] = L"\\\\.\\pipe\\";
const DWORD kPipeTimeout = 3000;
// After an unexpected failure to wait for a client, before the next try.
const DWORD kConnectRetryPause = 50;

void LogSystemMessage(DWORD error)
{
    wchar_t* text = NULL;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   NULL, error, 0, reinterpret_cast<wchar_t*>(&text), 0, NULL);
    if (n && text)
        LogPrintf(L"%s", text);
    else
        LogPrintf(L"error %lu", error);
    if (text)
        LocalFree(text);
}

}  // namespace

CJobPipeServer::CJobPipeServer()
{
    m_hStop.Reset(CreateEventW(NULL, TRUE, FALSE, NULL));
    m_hFirstReady.Reset(CreateEventW(NULL, TRUE, FALSE, NULL));
}

CJobPipeServer::~CJobPipeServer()
{
    Stop();
}

HRESULT CJobPipeServer::start(const wchar_t* name)
{
    LogPrintf(L"CJobPipeServer::start() start");
    if (!m_hStop || !m_hFirstReady)
        return E_OUTOFMEMORY;
    m_strPipeName = std::wstring(kPipePrefix) + name;
    for (int i = m_nThreads; i < kInstances; ++i) {
        HMODULE module = NULL;
        HRESULT hr = S_OK;
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&CJobPipeServer::ThreadFunction)),
                                &module)) {
            hr = HRESULT_FROM_WIN32(GetLastError());
        } else {
            m_instances[i] = {this, i, module};
            m_hThreads[i].Reset(CreateThread(NULL, 0, ThreadFunction, &m_instances[i], 0, NULL));
            if (!m_hThreads[i].IsValid()) {
                hr = HRESULT_FROM_WIN32(GetLastError());
                FreeLibrary(module);
            }
        }
        if (hr != S_OK) {
            Stop();
            return FAILED(hr) ? hr : E_FAIL;
        }
        ++m_nThreads;
    }
    LogPrintf(L"CJobPipeServer::start() end");
    return S_OK;
}

void CJobPipeServer::Stop(bool unloading)
{
    if (!m_nThreads)
        return;
    SetEvent(m_hStop);
    if (!unloading) {
        HANDLE waits[kInstances];
        for (int i = 0; i < m_nThreads; ++i)
            waits[i] = m_hThreads[i];
        WaitForMultipleObjects((DWORD)m_nThreads, waits, TRUE, INFINITE);
    }
    for (int i = 0; i < m_nThreads; ++i)
        m_hThreads[i].Close();
    m_nThreads = 0;
    for (CHandle& pipe : m_hPipes)
        pipe.Close();
}

void CJobPipeServer::RunThread(Instance* instance)
{
    LogPrintf(L"CJobPipeServer::ThreadFunction() start");
    instance->server->Communicate(instance->index);
    LogPrintf(L"CJobPipeServer::ThreadFunction() end");
}

DWORD WINAPI CJobPipeServer::ThreadFunction(LPVOID param)
{
    Instance* instance = static_cast<Instance*>(param);
    const HMODULE module = instance->module;
    RunThread(instance);
    // Our reference kept this code loaded until now; the system lets it go
    // and ends the thread without coming back here.
    FreeLibraryAndExitThread(module, 0);
}

HANDLE CJobPipeServer::CreatePipe(bool first)
{
    LogPrintf(L"CreatePipe start");
    CPluginSecurity security(FILE_ALL_ACCESS, kPipeUserRights);
    LogPrintf(L"CreateNamedPipe start");
    DWORD openMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED;
    // The first instance takes the name, or fails while somebody else has it.
    if (first)
        openMode |= FILE_FLAG_FIRST_PIPE_INSTANCE;
    const HANDLE pipe =
        security.Attributes()
            ? CreateNamedPipeW(m_strPipeName.c_str(), openMode,
                               PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                               kInstances, 0, 0, kPipeTimeout, security.Attributes())
            : INVALID_HANDLE_VALUE;
    if (pipe == INVALID_HANDLE_VALUE) {
        LogSystemMessage(security.Attributes() ? GetLastError() : ERROR_INVALID_SECURITY_DESCR);
        LogPrintf(L"CreateNamedPipe failed (%s), tried again in %lu ms", m_strPipeName.c_str(), kRetryPause);
        return pipe;
    }
    LogPrintf(L"CreateNamedPipe end");
    LogPrintf(L"CreatePipe end");
    return pipe;
}

bool CJobPipeServer::CreateInstances(JobPipeConnection& thread)
{
    // All instances at once, the first taking the name: the pipe then has
    // as many as it allows, and nobody else can add one of theirs for our
    // job programs to find.
    for (int i = 0; i < kInstances; ++i) {
        m_hPipes[i].Reset(CreatePipe(i == 0));
        while (!m_hPipes[i].IsValid()) {
            if (Wait(thread, NULL, kRetryPause) != WAIT_TIMEOUT)
                return false;
            m_hPipes[i].Reset(CreatePipe(i == 0));
        }
    }
    return true;
}

void CJobPipeServer::Communicate(int index)
{
    const CHandle io(CreateEventW(NULL, TRUE, FALSE, NULL));
    // The first thread also watches for the server (a lock's processes).
    JobPipeConnection thread = {NULL, io, index == 0, false};
    if (index == 0) {
        const bool created = CreateInstances(thread);
        SetEvent(m_hFirstReady);
        if (!created)
            return;
    } else {
        HANDLE waits[2] = {m_hFirstReady, m_hStop};
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0)
            return;
    }
    thread.pipe = m_hPipes[index];
    if (!m_hPipes[index].IsValid())
        return;
    while (io.IsValid() && !Stopping()) {
        const WaitResult waited = WaitForClient(thread);
        if (waited == Stopped)
            break;
        if (waited == NotConnected) {
            DisconnectNamedPipe(thread.pipe);
            if (Wait(thread, NULL, kConnectRetryPause) != WAIT_TIMEOUT)
                break;
            continue;
        }
        LogPrintf(L"Communicate() start");
        JobPipeConnection connection = thread;
        MessageLoop(connection);
        ClosePipe(thread.pipe);
        LogPrintf(L"Communicate() end");
    }
}

DWORD CJobPipeServer::Wait(const JobPipeConnection& thread, HANDLE event, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        HANDLE waits[MAXIMUM_WAIT_OBJECTS];
        DWORD n = 0;
        if (event)
            waits[n++] = event;
        const DWORD stop = n;
        waits[n++] = m_hStop;
        if (thread.watcher)
            n += WatchHandles(waits + n, MAXIMUM_WAIT_OBJECTS - n);
        DWORD left = INFINITE;
        if (timeoutMs != INFINITE) {
            const DWORD spent = GetTickCount() - start;
            left = spent < timeoutMs ? timeoutMs - spent : 0;
        }
        const DWORD waited = WaitForMultipleObjects(n, waits, FALSE, left);
        if (waited == WAIT_TIMEOUT)
            return WAIT_TIMEOUT;
        if (event && waited == WAIT_OBJECT_0)
            return WAIT_OBJECT_0;
        if (waited > WAIT_OBJECT_0 + stop && waited < WAIT_OBJECT_0 + n) {
            OnWatchSignalled(waits[waited - WAIT_OBJECT_0]);
            continue;
        }
        // The stop, or a wait that cannot be made.
        return WAIT_ABANDONED;
    }
}

DWORD CJobPipeServer::WaitForIo(const JobPipeConnection& thread, OVERLAPPED* ov, DWORD timeoutMs)
{
    const DWORD waited = Wait(thread, ov->hEvent, timeoutMs);
    if (waited == WAIT_OBJECT_0)
        return WAIT_OBJECT_0;
    CancelIoEx(thread.pipe, ov);
    DWORD n = 0;
    // The call must be over before its OVERLAPPED goes.
    GetOverlappedResult(thread.pipe, ov, &n, TRUE);
    return waited;
}

CJobPipeServer::WaitResult CJobPipeServer::WaitForClient(JobPipeConnection& thread)
{
    OVERLAPPED ov = {};
    ov.hEvent = thread.io;
    ResetEvent(thread.io);
    if (ConnectNamedPipe(thread.pipe, &ov))
        return Connected;
    switch (GetLastError()) {
    case ERROR_PIPE_CONNECTED:
        return Connected;
    case ERROR_IO_PENDING:
        break;
    default:
        // A client that came and went already, or worse.
        return NotConnected;
    }
    if (WaitForIo(thread, &ov, INFINITE) != WAIT_OBJECT_0)
        return Stopped;
    DWORD n = 0;
    return GetOverlappedResult(thread.pipe, &ov, &n, FALSE) || GetLastError() == ERROR_PIPE_CONNECTED
               ? Connected
               : NotConnected;
}

void CJobPipeServer::ClosePipe(HANDLE pipe)
{
    // The connection ends; the instance stays ours for the next client.
    LogPrintf(L"ClosePipe start");
    DisconnectNamedPipe(pipe);
    LogPrintf(L"ClosePipe end");
}

CJobPipeServer::ReadResult CJobPipeServer::ReadMessage(JobPipeConnection& connection, DWORD* code)
{
    BYTE buf[sizeof(DWORD)] = {1, 0, 0, 0};
    DWORD total = 0;
    DWORD firstByte = 0;
    while (total < sizeof buf) {
        // Between codes the client may wait as long as it likes; a code
        // begun must be finished in time.
        DWORD timeout = INFINITE;
        if (total > 0) {
            const DWORD spent = GetTickCount() - firstByte;
            timeout = spent < kCodeTimeout ? kCodeTimeout - spent : 0;
        }
        OVERLAPPED ov = {};
        ov.hEvent = connection.io;
        ResetEvent(connection.io);
        if (!ReadFile(connection.pipe, buf + total, (DWORD)sizeof buf - total, NULL, &ov) &&
            GetLastError() != ERROR_IO_PENDING)
            return ReadDropped;
        const DWORD waited = WaitForIo(connection, &ov, timeout);
        if (waited == WAIT_TIMEOUT)
            return ReadTimedOut;
        if (waited != WAIT_OBJECT_0)
            return ReadStopped;
        DWORD got = 0;
        if (!GetOverlappedResult(connection.pipe, &ov, &got, FALSE))
            return ReadDropped;
        if (total == 0 && got > 0)
            firstByte = GetTickCount();
        total += got;
    }
    *code = (DWORD)buf[0] | ((DWORD)buf[1] << 8) | ((DWORD)buf[2] << 16) | ((DWORD)buf[3] << 24);
    return ReadCode;
}

void CJobPipeServer::WriteReply(JobPipeConnection& connection, DWORD value)
{
    const BYTE buf[sizeof(DWORD)] = {(BYTE)value, (BYTE)(value >> 8), (BYTE)(value >> 16), (BYTE)(value >> 24)};
    OVERLAPPED ov = {};
    ov.hEvent = connection.io;
    ResetEvent(connection.io);
    // A failed write shows at the next read; one the client does not take
    // in time would hold the instance for as long as the client likes.
    if ((WriteFile(connection.pipe, buf, sizeof buf, NULL, &ov) || GetLastError() == ERROR_IO_PENDING) &&
        WaitForIo(connection, &ov, kCodeTimeout) == WAIT_TIMEOUT)
        connection.dropped = true;
}

void CJobPipeServer::ServeMessages(JobPipeConnection& connection, const wchar_t* className)
{
    for (;;) {
        LogPrintf(L"%s::MessageLoop start", className);
        DWORD code = 1;
        switch (ReadMessage(connection, &code)) {
        case ReadCode:
            break;
        case ReadTimedOut:
            LogPrintf(L"%s::MessageLoop Read File timed out", className);
            return;
        default:
            return;
        }
        const bool handled = Dispatch(connection, code);
        if (connection.dropped) {
            LogPrintf(L"%s::MessageLoop Write File timed out", className);
            return;
        }
        if (handled)
            continue;
        if (code == JOBPIPE_MSG_DISCONNECT)
            LogPrintf(L"JOBPIPE_MSG_DISCONNECT");
        LogPrintf(L"%s::MessageLoop end", className);
        return;
    }
}
