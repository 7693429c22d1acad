/*
 * Serves job programs over one named pipe with a fixed number of instances, each handled by its
 * own thread. Thread 0 creates every instance and then releases the others. Each thread then waits
 * for a client, reads 4-byte codes, passes them to Dispatch, and disconnects to wait again. Every
 * wait also ends on the stop event. Per-instance states under m_csStates mark each connection as
 * listening, quiet between codes, busy in a code, or chosen for closing, and MakeRoom asks a quiet
 * one to close so that a waiting client can get an instance.
 */
#include "JobPipeServer.h"
#include "ModuleThread.h"
#include "PluginSecurity.h"
#include "SvcLog.h"

#include <algorithm>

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

// The count is clamped to 1 through 64, the most that WaitForMultipleObjects takes in Stop; for
// example, 0 gives 1 and 100 gives 64.
CJobPipeServer::CJobPipeServer(int instances)
    : m_nInstances(std::min(std::max(instances, 1), (int)MAXIMUM_WAIT_OBJECTS)),
      m_hThreads(m_nInstances),
      m_hPipes(m_nInstances),
      m_instances(m_nInstances),
      m_hClose(m_nInstances),
      m_states(m_nInstances, PipeInstanceState{PipeInstanceState::Listening, 0})
{
    InitializeCriticalSection(&m_csStates);
    m_hStop.Reset(CreateEventW(NULL, TRUE, FALSE, NULL));
    // Manual-reset, so that one set releases every thread waiting for the instances to be created.
    m_hFirstReady.Reset(CreateEventW(NULL, TRUE, FALSE, NULL));
    for (CHandle& close : m_hClose)
        close.Reset(CreateEventW(NULL, TRUE, FALSE, NULL));
}

CJobPipeServer::~CJobPipeServer()
{
    Stop();
    DeleteCriticalSection(&m_csStates);
}

HRESULT CJobPipeServer::start(const wchar_t* name)
{
    LogPrintf(L"CJobPipeServer::start() start");
    // Any event that could not be created fails the start before any thread runs.
    if (!m_hStop || !m_hFirstReady ||
        std::any_of(m_hClose.begin(), m_hClose.end(), [](const CHandle& h) { return !h.IsValid(); }))
        return E_OUTOFMEMORY;
    m_strPipeName = std::wstring(kPipePrefix) + name;
    HRESULT hr = m_nThreads ? S_OK : StartWatching();
    // Each thread gets its own entry of m_instances, sized at construction, so the pointer it is
    // given stays valid.
    for (int i = m_nThreads; i < m_nInstances && SUCCEEDED(hr); ++i) {
        m_instances[i] = {this, i};
        m_hThreads[i].Reset(StartModuleThread(ThreadFunction, &m_instances[i]));
        if (m_hThreads[i].IsValid())
            ++m_nThreads;
        else
            hr = HRESULT_FROM_WIN32(GetLastError());
    }
    if (hr != S_OK) {
        Stop();
        // A result that is not S_OK, yet not a failure either, still stops the server and is
        // reported as E_FAIL.
        return FAILED(hr) ? hr : E_FAIL;
    }
    LogPrintf(L"CJobPipeServer::start() end");
    return S_OK;
}

void CJobPipeServer::Stop(bool unloading)
{
    SetEvent(m_hStop);
    // Unless unloading, every thread is waited for before its handle and the pipes are closed, so
    // no thread is still using a pipe as it closes.
    if (m_nThreads && !unloading) {
        HANDLE waits[MAXIMUM_WAIT_OBJECTS];
        for (int i = 0; i < m_nThreads; ++i)
            waits[i] = m_hThreads[i];
        WaitForMultipleObjects((DWORD)m_nThreads, waits, TRUE, INFINITE);
    }
    for (int i = 0; i < m_nThreads; ++i)
        m_hThreads[i].Close();
    m_nThreads = 0;
    StopWatching(unloading);
    for (CHandle& pipe : m_hPipes)
        pipe.Close();
}

DWORD WINAPI CJobPipeServer::ThreadFunction(LPVOID param)
{
    Instance* instance = static_cast<Instance*>(param);
    LogPrintf(L"CJobPipeServer::ThreadFunction() start");
    instance->server->Communicate(instance->index);
    LogPrintf(L"CJobPipeServer::ThreadFunction() end");
    return 0;
}

HANDLE CJobPipeServer::CreatePipe(bool first)
{
    LogPrintf(L"CreatePipe start");
    // Without security attributes, the pipe is not created, and ERROR_INVALID_SECURITY_DESCR is
    // logged instead.
    CPluginSecurity security(FILE_ALL_ACCESS, kPipeUserRights);
    LogPrintf(L"CreateNamedPipe start");
    DWORD openMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED;
    // The first instance takes the name, or fails while somebody else has it.
    if (first)
        openMode |= FILE_FLAG_FIRST_PIPE_INSTANCE;
    // Byte mode, local clients only, and at most m_nInstances instances; a failure returns
    // INVALID_HANDLE_VALUE for the caller to retry.
    const HANDLE pipe =
        security.Attributes()
            ? CreateNamedPipeW(m_strPipeName.c_str(), openMode,
                               PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                               (DWORD)m_nInstances, 0, 0, kPipeTimeout, security.Attributes())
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
    for (int i = 0; i < m_nInstances; ++i) {
        m_hPipes[i].Reset(CreatePipe(i == 0));
        while (!m_hPipes[i].IsValid()) {
            // Wait returns WAIT_TIMEOUT only when the pause passed without a stop, so a stop ends
            // the retries.
            if (Wait(NULL, kRetryPause) != WAIT_TIMEOUT)
                return false;
            m_hPipes[i].Reset(CreatePipe(i == 0));
        }
    }
    return true;
}

void CJobPipeServer::Communicate(int index)
{
    const CHandle io(CreateEventW(NULL, TRUE, FALSE, NULL));
    if (index == 0) {
        const bool created = CreateInstances();
        // Set even on failure, so the other threads do not wait forever; they then return on an
        // invalid pipe or on the stop.
        SetEvent(m_hFirstReady);
        if (!created)
            return;
    } else {
        HANDLE waits[2] = {m_hFirstReady, m_hStop};
        // Only the first-ready event lets a thread go on; the stop or a failed wait ends it.
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0)
            return;
    }
    const HANDLE pipe = m_hPipes[index];
    if (!m_hPipes[index].IsValid())
        return;
    while (io.IsValid() && !Stopping()) {
        SetListening(index);
        const WaitResult waited = WaitForClient(pipe, io);
        if (waited == Stopped)
            break;
        // The instance is reset and, after a 50 ms pause unless stopped, offered again.
        if (waited == NotConnected) {
            DisconnectNamedPipe(pipe);
            if (Wait(NULL, kConnectRetryPause) != WAIT_TIMEOUT)
                break;
            continue;
        }
        LogPrintf(L"Communicate() start");
        JobPipeConnection connection{pipe, io, m_hClose[index], index};
        // Before any code is read: see OpenJobClient.
        OpenJobClient(pipe, &connection.client);
        MessageLoop(connection);
        ClosePipe(pipe);
        LogPrintf(L"Communicate() end");
    }
}

DWORD CJobPipeServer::Wait(HANDLE event, DWORD timeoutMs)
{
    HANDLE waits[2];
    DWORD n = 0;
    // With a null event, only the stop is waited on, at index 0.
    if (event)
        waits[n++] = event;
    waits[n++] = m_hStop;
    const DWORD waited = WaitForMultipleObjects(n, waits, FALSE, timeoutMs);
    if (waited == WAIT_TIMEOUT)
        return WAIT_TIMEOUT;
    if (event && waited == WAIT_OBJECT_0)
        return WAIT_OBJECT_0;
    // The stop, or a wait that cannot be made.
    return WAIT_ABANDONED;
}

DWORD CJobPipeServer::WaitForIo(HANDLE pipe, OVERLAPPED* ov, DWORD timeoutMs)
{
    const DWORD waited = Wait(ov->hEvent, timeoutMs);
    if (waited == WAIT_OBJECT_0)
        return WAIT_OBJECT_0;
    // Any end but completion cancels the I/O and waits for it to settle, since every caller's
    // OVERLAPPED is a local of its own.
    CancelIoEx(pipe, ov);
    DWORD n = 0;
    // The call must be over before its OVERLAPPED goes.
    GetOverlappedResult(pipe, ov, &n, TRUE);
    return waited;
}

CJobPipeServer::WaitResult CJobPipeServer::WaitForClient(HANDLE pipe, HANDLE io)
{
    OVERLAPPED ov = {};
    ov.hEvent = io;
    ResetEvent(io);
    if (ConnectNamedPipe(pipe, &ov))
        return Connected;
    switch (GetLastError()) {
    // A client that connected between the instance's creation or disconnect and this call.
    case ERROR_PIPE_CONNECTED:
        return Connected;
    case ERROR_IO_PENDING:
        break;
    default:
        // A client that came and went already, or worse.
        return NotConnected;
    }
    // A stop or a failed wait; the cancelled connect has finished by then.
    if (WaitForIo(pipe, &ov, INFINITE) != WAIT_OBJECT_0)
        return Stopped;
    DWORD n = 0;
    // The connect may also complete with ERROR_PIPE_CONNECTED, which counts as connected.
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

void CJobPipeServer::SetListening(int index)
{
    EnterCriticalSection(&m_csStates);
    m_states[index].kind = PipeInstanceState::Listening;
    LeaveCriticalSection(&m_csStates);
}

void CJobPipeServer::SetQuiet(JobPipeConnection& connection)
{
    EnterCriticalSection(&m_csStates);
    connection.quietSince = GetTickCount();
    m_states[connection.index] = {PipeInstanceState::Quiet, connection.quietSince};
    // A close asked for earlier is withdrawn before MakeRoom chooses again, with this instance
    // among the candidates.
    ResetEvent(connection.close);
    MakeRoom();
    LeaveCriticalSection(&m_csStates);
}

void CJobPipeServer::SetBusy(const JobPipeConnection& connection)
{
    EnterCriticalSection(&m_csStates);
    PipeInstanceState& state = m_states[connection.index];
    const bool wasClosing = state.kind == PipeInstanceState::Closing;
    state.kind = PipeInstanceState::Busy;
    // Its code began before it could be closed: another one goes instead.
    if (wasClosing) {
        // The close asked of this instance is withdrawn, and MakeRoom picks another quiet
        // instance, if there is one.
        ResetEvent(connection.close);
        MakeRoom();
    }
    LeaveCriticalSection(&m_csStates);
}

void CJobPipeServer::MakeRoom()
{
    // Runs under m_csStates in every caller; a negative index means nothing is to be closed.
    const int index = ConnectionToClose(m_states.data(), m_nInstances, GetTickCount(), kQuietGrace);
    if (index < 0)
        return;
    // Marked Closing and told through its own close event, which its WaitQuiet watches.
    m_states[index].kind = PipeInstanceState::Closing;
    SetEvent(m_hClose[index]);
}

CJobPipeServer::QuietEnd CJobPipeServer::WaitQuiet(JobPipeConnection& connection, OVERLAPPED* ov)
{
    // Once quiet for the grace, this connection may be the one to close for
    // a client that came meanwhile: room is made then if it is needed.
    const DWORD spent = GetTickCount() - connection.quietSince;
    DWORD timeout = spent < kQuietGrace ? kQuietGrace - spent : 0;
    for (;;) {
        HANDLE waits[3] = {ov->hEvent, connection.close, m_hStop};
        const DWORD waited = WaitForMultipleObjects(3, waits, FALSE, timeout);
        if (waited == WAIT_TIMEOUT) {
            // After the grace, one MakeRoom is tried, and the wait then goes on without a limit.
            timeout = INFINITE;
            EnterCriticalSection(&m_csStates);
            MakeRoom();
            LeaveCriticalSection(&m_csStates);
            continue;
        }
        if (waited == WAIT_OBJECT_0)
            return QuietRead;
        // On a close or a stop, the read is cancelled and awaited. A read that completed anyway,
        // or failed for a reason other than the cancel, is handed back as read, so ReadMessage
        // takes its bytes or its error.
        CancelIoEx(connection.pipe, ov);
        DWORD n = 0;
        // What came before the read was cancelled is a code begun.
        if (GetOverlappedResult(connection.pipe, ov, &n, TRUE) || GetLastError() != ERROR_OPERATION_ABORTED)
            return QuietRead;
        return waited == WAIT_OBJECT_0 + 1 ? QuietClose : QuietStop;
    }
}

CJobPipeServer::ReadResult CJobPipeServer::ReadMessage(JobPipeConnection& connection, DWORD* code)
{
    // Read little-endian into four bytes, possibly in pieces; for example, bytes 02 00 00 00 make
    // code 2.
    BYTE buf[sizeof(DWORD)] = {1, 0, 0, 0};
    DWORD total = 0;
    DWORD firstByte = 0;
    // Marked quiet once per code; the first read below then ends only on data, a close request or
    // a stop.
    SetQuiet(connection);
    while (total < sizeof buf) {
        OVERLAPPED ov = {};
        ov.hEvent = connection.io;
        ResetEvent(connection.io);
        // A read that fails outright drops the connection.
        if (!ReadFile(connection.pipe, buf + total, (DWORD)sizeof buf - total, NULL, &ov) &&
            GetLastError() != ERROR_IO_PENDING)
            return ReadDropped;
        if (total == 0) {
            // Between codes the client may wait as long as it likes, while
            // it keeps no waiting client out.
            const QuietEnd end = WaitQuiet(connection, &ov);
            if (end == QuietClose)
                return ReadClosed;
            if (end == QuietStop)
                return ReadStopped;
        } else {
            // A code begun must be finished in time.
            const DWORD spent = GetTickCount() - firstByte;
            // The limit runs from the first byte, not from each read, so bytes arriving in pieces
            // share one kCodeTimeout in total.
            const DWORD waited = WaitForIo(connection.pipe, &ov, spent < kCodeTimeout ? kCodeTimeout - spent : 0);
            if (waited == WAIT_TIMEOUT)
                return ReadTimedOut;
            if (waited != WAIT_OBJECT_0)
                return ReadStopped;
        }
        DWORD got = 0;
        if (!GetOverlappedResult(connection.pipe, &ov, &got, FALSE))
            return ReadDropped;
        // The first byte makes the instance busy and starts the code's clock; a zero-byte read
        // leaves it quiet and loops again.
        if (total == 0 && got > 0) {
            firstByte = GetTickCount();
            SetBusy(connection);
        }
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
        WaitForIo(connection.pipe, &ov, kCodeTimeout) == WAIT_TIMEOUT)
        connection.dropped = true;
}

void CJobPipeServer::ServeMessages(JobPipeConnection& connection, const wchar_t* className)
{
    for (;;) {
        LogPrintf(L"%s::MessageLoop start", className);
        DWORD code = 1;
        // Stopped and dropped reads end the connection without a log line.
        switch (ReadMessage(connection, &code)) {
        case ReadCode:
            break;
        case ReadTimedOut:
            LogPrintf(L"%s::MessageLoop Read File timed out", className);
            return;
        case ReadClosed:
            LogPrintf(L"%s::MessageLoop quiet connection closed for a waiting client (process %lu, quiet %lu ms)",
                      className, connection.client.pid, GetTickCount() - connection.quietSince);
            return;
        default:
            return;
        }
        const bool handled = Dispatch(connection, code);
        // Checked before the handled result, so a reply not taken in time ends the connection
        // either way.
        if (connection.dropped) {
            LogPrintf(L"%s::MessageLoop Write File timed out", className);
            return;
        }
        // Dispatch returning false ends the loop; it is logged as a disconnect when the code is
        // JOBPIPE_MSG_DISCONNECT.
        if (handled)
            continue;
        if (code == JOBPIPE_MSG_DISCONNECT)
            LogPrintf(L"JOBPIPE_MSG_DISCONNECT");
        LogPrintf(L"%s::MessageLoop end", className);
        return;
    }
}
