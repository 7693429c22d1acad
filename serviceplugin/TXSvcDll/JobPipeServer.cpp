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
    for (CHandle& ended : m_hEnded)
        ended.Reset(CreateEventW(NULL, TRUE, FALSE, NULL));
    m_hStop.Reset(CreateEventW(NULL, TRUE, FALSE, NULL));
    m_hFirstReady.Reset(CreateEventW(NULL, TRUE, FALSE, NULL));
    m_hAllRunning.Reset(CreateEventW(NULL, TRUE, FALSE, NULL));
}

CJobPipeServer::~CJobPipeServer()
{
    Stop();
}

HRESULT CJobPipeServer::start(const wchar_t* name)
{
    LogPrintf(L"CJobPipeServer::start() start");
    if (!m_hStop || !m_hFirstReady || !m_hAllRunning)
        return E_OUTOFMEMORY;
    for (const CHandle& ended : m_hEnded) {
        if (!ended.IsValid())
            return E_OUTOFMEMORY;
    }
    m_strPipeName = std::wstring(kPipePrefix) + name;
    if (!m_nThreads) {
        for (int i = 0; i < kInstances; ++i) {
            m_instances[i] = {this, i};
            m_hThreads[i].Reset(CreateThread(NULL, 0, ThreadFunction, &m_instances[i], 0, NULL));
            if (!m_hThreads[i].IsValid()) {
                const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
                Stop();
                return FAILED(hr) ? hr : E_FAIL;
            }
            ++m_nThreads;
        }
        // A thread still starting needs the loader; one that runs does not,
        // so an unload can wait for it.
        HANDLE waits[2] = {m_hAllRunning, m_hStop};
        WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    }
    LogPrintf(L"CJobPipeServer::start() end");
    return S_OK;
}

void CJobPipeServer::Stop(bool unloading)
{
    if (!m_nThreads)
        return;
    SetEvent(m_hStop);
    // While the module is unloaded the loader's lock is ours, and a thread
    // cannot end before it is free: wait for the end of its work instead.
    HANDLE waits[kInstances];
    for (int i = 0; i < m_nThreads; ++i)
        waits[i] = unloading ? m_hEnded[i].Get() : m_hThreads[i].Get();
    WaitForMultipleObjects((DWORD)m_nThreads, waits, TRUE, INFINITE);
    for (int i = 0; i < m_nThreads; ++i)
        m_hThreads[i].Close();
    m_nThreads = 0;
    for (CHandle& pipe : m_hPipes)
        pipe.Close();
}

HANDLE CJobPipeServer::RunThread(Instance* instance)
{
    CJobPipeServer* server = instance->server;
    if (InterlockedIncrement(&server->m_nRunning) == kInstances)
        SetEvent(server->m_hAllRunning);
    LogPrintf(L"CJobPipeServer::ThreadFunction() start");
    server->Communicate(instance->index);
    LogPrintf(L"CJobPipeServer::ThreadFunction() end");
    return server->m_hEnded[instance->index];
}

DWORD WINAPI CJobPipeServer::ThreadFunction(LPVOID param)
{
    // The last call is a jump: once it wakes an unloading thread, no
    // instruction of this module is left for this thread to run.
    return (DWORD)SetEvent(RunThread(static_cast<Instance*>(param)));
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

bool CJobPipeServer::CreateInstances()
{
    // All instances at once, the first taking the name: the pipe then has
    // as many as it allows, and nobody else can add one of theirs for our
    // job programs to find.
    for (int i = 0; i < kInstances; ++i) {
        m_hPipes[i].Reset(CreatePipe(i == 0));
        while (!m_hPipes[i].IsValid()) {
            if (WaitForSingleObject(m_hStop, kRetryPause) == WAIT_OBJECT_0)
                return false;
            m_hPipes[i].Reset(CreatePipe(i == 0));
        }
    }
    return true;
}

void CJobPipeServer::Communicate(int index)
{
    if (index == 0) {
        const bool created = CreateInstances();
        SetEvent(m_hFirstReady);
        if (!created)
            return;
    } else {
        HANDLE waits[2] = {m_hFirstReady, m_hStop};
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0)
            return;
    }
    const HANDLE pipe = m_hPipes[index];
    if (!m_hPipes[index].IsValid())
        return;
    const CHandle io(CreateEventW(NULL, TRUE, FALSE, NULL));
    while (io.IsValid() && !Stopping()) {
        const WaitResult waited = WaitForClient(pipe, io);
        if (waited == Stopped)
            break;
        if (waited == NotConnected) {
            DisconnectNamedPipe(pipe);
            if (WaitForSingleObject(m_hStop, kConnectRetryPause) == WAIT_OBJECT_0)
                break;
            continue;
        }
        LogPrintf(L"Communicate() start");
        JobPipeConnection connection = {pipe, io, false};
        MessageLoop(connection);
        OnConnectionEnd(connection);
        ClosePipe(pipe);
        LogPrintf(L"Communicate() end");
    }
}

DWORD CJobPipeServer::WaitForIo(HANDLE pipe, OVERLAPPED* ov, DWORD timeoutMs)
{
    HANDLE waits[2] = {ov->hEvent, m_hStop};
    const DWORD waited = WaitForMultipleObjects(2, waits, FALSE, timeoutMs);
    if (waited == WAIT_OBJECT_0)
        return WAIT_OBJECT_0;
    CancelIoEx(pipe, ov);
    DWORD n = 0;
    // The call must be over before its OVERLAPPED goes.
    GetOverlappedResult(pipe, ov, &n, TRUE);
    return waited == WAIT_TIMEOUT ? WAIT_TIMEOUT : WAIT_ABANDONED;
}

CJobPipeServer::WaitResult CJobPipeServer::WaitForClient(HANDLE pipe, HANDLE io)
{
    OVERLAPPED ov = {};
    ov.hEvent = io;
    ResetEvent(io);
    if (ConnectNamedPipe(pipe, &ov))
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
    if (WaitForIo(pipe, &ov, INFINITE) != WAIT_OBJECT_0)
        return Stopped;
    DWORD n = 0;
    return GetOverlappedResult(pipe, &ov, &n, FALSE) || GetLastError() == ERROR_PIPE_CONNECTED ? Connected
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
    DWORD deadline = GetTickCount() + kCodeTimeout;
    while (total < sizeof buf) {
        DWORD timeout = INFINITE;
        if (total > 0 || !connection.locked) {
            const DWORD now = GetTickCount();
            timeout = (LONG)(deadline - now) > 0 ? deadline - now : 0;
        }
        OVERLAPPED ov = {};
        ov.hEvent = connection.io;
        ResetEvent(connection.io);
        if (!ReadFile(connection.pipe, buf + total, (DWORD)sizeof buf - total, NULL, &ov) &&
            GetLastError() != ERROR_IO_PENDING)
            return ReadDropped;
        const DWORD waited = WaitForIo(connection.pipe, &ov, timeout);
        if (waited == WAIT_TIMEOUT)
            return ReadTimedOut;
        if (waited != WAIT_OBJECT_0)
            return ReadStopped;
        DWORD got = 0;
        if (!GetOverlappedResult(connection.pipe, &ov, &got, FALSE))
            return ReadDropped;
        // A lock holder's time-out starts with the first byte of its code.
        if (total == 0 && got > 0 && connection.locked)
            deadline = GetTickCount() + kCodeTimeout;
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
    // A failed or short write shows at the next read.
    if (WriteFile(connection.pipe, buf, sizeof buf, NULL, &ov) || GetLastError() == ERROR_IO_PENDING)
        WaitForIo(connection.pipe, &ov, kCodeTimeout);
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
        if (Dispatch(connection, code))
            continue;
        if (code == JOBPIPE_MSG_DISCONNECT)
            LogPrintf(L"JOBPIPE_MSG_DISCONNECT");
        LogPrintf(L"%s::MessageLoop end", className);
        return;
    }
}
