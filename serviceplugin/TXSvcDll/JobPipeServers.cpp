// The JobCore and JobReader servers and the process's one pair of them.
#include "JobPipeServer.h"
#include "SvcLog.h"
#include "SvcSettings.h"

#include <new>

void CJobPipeServerBetweenServiceAndJobCore::MessageLoop(JobPipeConnection& connection)
{
    // The base loop reads each whole code and hands it to Dispatch below.
    ServeMessages(connection, L"CJobPipeServerBetweenServiceAndJobCore");
}

bool CJobPipeServerBetweenServiceAndJobCore::Dispatch(JobPipeConnection& connection, DWORD code)
{
    // Codes 2, 3 and 4 keep the connection; any other code, 5 included, returns false, which
    // ServeMessages takes as the connection's end.
    switch (code) {
    case JOBPIPE_MSG_GET_JOB_NUMBER:
        LogPrintf(L"OnGetJobNumber start");
        OnGetJobNumber(connection);
        LogPrintf(L"OnGetJobNumber end");
        return true;
    case JOBPIPE_MSG_LOCK_DISABLE_SVC:
        LogPrintf(L"OnLockDisableSVC start");
        OnLockDisableSVC(connection);
        LogPrintf(L"OnLockDisableSVC end");
        return true;
    case JOBPIPE_MSG_UNLOCK_DISABLE_SVC:
        LogPrintf(L"OnUnlockDisableSVC start");
        OnUnlockDisableSVC(connection);
        LogPrintf(L"OnUnlockDisableSVC end");
        return true;
    default:
        return false;
    }
}

void CJobPipeServerBetweenServiceAndJobCore::OnGetJobNumber(JobPipeConnection& connection)
{
    LogPrintf(L"JobNumber is %d (OnGetJobNumber())", (int)m_nJobNumber);
    WriteReply(connection, (DWORD)m_nJobNumber);
}

void CJobPipeServerBetweenServiceAndJobCore::OnLockDisableSVC(JobPipeConnection& connection)
{
    // No reply is written; the lock is taken in the name of the client recorded when it connected.
    m_lock.Lock(connection.client);
}

void CJobPipeServerBetweenServiceAndJobCore::OnUnlockDisableSVC(JobPipeConnection&)
{
    // Whoever sends it: the lock is the service's, not a connection's.
    m_lock.Unlock();
    // Unlocking also resets the job number, so a later code 2 answers 0.
    InterlockedExchange(&m_nJobNumber, 0);
}

void CJobPipeServerBetweenServiceAndJobReader::MessageLoop(JobPipeConnection& connection)
{
    ServeMessages(connection, L"CJobPipeServerBetweenServiceAndJobReader");
}

bool CJobPipeServerBetweenServiceAndJobReader::Dispatch(JobPipeConnection& connection, DWORD code)
{
    // Only code 6 is served here; every other code ends the connection.
    if (code != JOBPIPE_MSG_GET_FUNCTION_ID)
        return false;
    LogPrintf(L"OnGetFunctionID start");
    OnGetFunctionID(connection);
    LogPrintf(L"OnGetFunctionID end");
    return true;
}

void CJobPipeServerBetweenServiceAndJobReader::OnGetFunctionID(JobPipeConnection& connection)
{
    WriteReply(connection, (DWORD)m_nFunctionID);
}

// Each stays null until its server has started, and is set back to null before that server is
// deleted.
CJobPipeServerBetweenServiceAndJobCore* volatile g_pJobPipeServer = NULL;
CJobPipeServerBetweenServiceAndJobReader* volatile g_pJobReaderPipeServer = NULL;

bool BuildJobPipeName(const wchar_t* product, const wchar_t* suffix, std::wstring* name)
{
    wchar_t buf[128];
    // False when product and suffix together do not fit the buffer; `name` is then left as it was.
    if (!FormatBounded(buf, 128, L"%s%s", product, suffix))
        return false;
    *name = buf;
    return true;
}

namespace {

// Host threads may ask at the same time; one of them starts the servers.
SRWLOCK g_startLock = SRWLOCK_INIT;

template <class Server>
bool StartServer(Server* volatile* global, const wchar_t* suffix)
{
    // A failed allocation only returns false, so the next StartJobPipeServers call tries again.
    Server* server = new (std::nothrow) Server;
    if (!server)
        return false;
    std::wstring name;
    // On any failure the server is deleted, and its destructor calls Stop, while the global stays
    // null.
    if (!BuildJobPipeName(GetProductName().c_str(), suffix, &name) || FAILED(server->start(name.c_str()))) {
        delete server;
        *global = NULL;
        return false;
    }
    *global = server;
    return true;
}

template <class Server>
void StopServer(Server* volatile* global, bool unloading)
{
    // Null means this server never started or is already stopped, so stopping twice does nothing.
    Server* server = *global;
    if (!server)
        return;
    // Stop runs before the global is cleared and the object deleted, so its threads are ended
    // first unless unloading.
    server->Stop(unloading);
    *global = NULL;
    delete server;
}

}  // namespace

bool StartJobPipeServers()
{
    AcquireSRWLockExclusive(&g_startLock);
    // A server already running is kept, so a retry starts only what is missing; if JobCore fails,
    // JobReader is not tried.
    bool ok = g_pJobPipeServer || StartServer(&g_pJobPipeServer, L" Service Pipe for JobCore");
    if (ok && !g_pJobReaderPipeServer)
        ok = StartServer(&g_pJobReaderPipeServer, L" Service Pipe for JobReader");
    ReleaseSRWLockExclusive(&g_startLock);
    return ok;
}

void StopJobPipeServers(bool unloading)
{
    AcquireSRWLockExclusive(&g_startLock);
    // The JobReader server stops before JobCore, both under the start lock, so no start can run
    // between them.
    StopServer(&g_pJobReaderPipeServer, unloading);
    StopServer(&g_pJobPipeServer, unloading);
    ReleaseSRWLockExclusive(&g_startLock);
}
