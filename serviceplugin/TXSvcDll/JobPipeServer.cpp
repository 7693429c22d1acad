#include "JobPipeServer.h"
#include "PluginSecurity.h"
#include "SvcLog.h"
#include "SvcSettings.h"

#include <objbase.h>

#include <new>

namespace {

const wchar_t kPipePrefix[] = L"\\\\.\\pipe\\";
const DWORD kPipeTimeout = 3000;
const DWORD kIdlePause = 300;

struct PipeFailure {
    HRESULT hr;
};

HRESULT LastErrorResult()
{
    return HRESULT_FROM_WIN32(GetLastError());
}

void LogSystemMessage(HRESULT hr)
{
    wchar_t* text = NULL;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   NULL, (DWORD)hr, 0, reinterpret_cast<wchar_t*>(&text), 0, NULL);
    if (n && text)
        LogPrintf(L"%s", text);
    else
        LogPrintf(L"error 0x%08x", (unsigned)hr);
    if (text)
        LocalFree(text);
}

}  // namespace

CJobPipeServer::CJobPipeServer() = default;

CJobPipeServer::~CJobPipeServer()
{
    if (m_hPipe && m_hPipe != INVALID_HANDLE_VALUE)
        CloseHandle(m_hPipe);
    if (m_hThread)
        CloseHandle(m_hThread);
}

HRESULT CJobPipeServer::start(const wchar_t* name)
{
    LogPrintf(L"CJobPipeServer::start() start");
    m_strPipeName = std::wstring(kPipePrefix) + name;
    if (!m_hThread) {
        m_hThread = CreateThread(NULL, 0, ThreadFunction, this, 0, &m_dwThreadId);
        if (!m_hThread) {
            m_dwThreadId = 0;
            return LastErrorResult();
        }
    }
    LogPrintf(L"CJobPipeServer::start() end");
    return S_OK;
}

DWORD WINAPI CJobPipeServer::ThreadFunction(LPVOID server)
{
    LogPrintf(L"CJobPipeServer::ThreadFunction() start");
    if (SUCCEEDED(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED))) {
        static_cast<CJobPipeServer*>(server)->Communicate();
        CoUninitialize();
    }
    LogPrintf(L"CJobPipeServer::ThreadFunction() end");
    return 0;
}

HRESULT CJobPipeServer::CreatePipe()
{
    LogPrintf(L"CreatePipe start");
    if (!m_hPipe || m_hPipe == INVALID_HANDLE_VALUE) {
        CPluginSecurity security(FILE_ALL_ACCESS, kPipeUserRights);
        LogPrintf(L"CreateNamedPipe start");
        // One instance, always the first: nobody else may hold the name
        // and hand our job programs a pipe of theirs.
        m_hPipe = security.Attributes()
                      ? CreateNamedPipeW(m_strPipeName.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                         1, 0, 0, kPipeTimeout, security.Attributes())
                      : INVALID_HANDLE_VALUE;
        if (m_hPipe == INVALID_HANDLE_VALUE)
            return security.Attributes() ? LastErrorResult() : E_FAIL;
        LogPrintf(L"CreateNamedPipe end");
    }
    LogPrintf(L"CreatePipe end");
    return S_OK;
}

void CJobPipeServer::ClosePipe()
{
    LogPrintf(L"ClosePipe start");
    if (m_hPipe && m_hPipe != INVALID_HANDLE_VALUE) {
        LogPrintf(L"CloseHandle start");
        if (!CloseHandle(m_hPipe)) {
            const DWORD err = GetLastError();
            if (err)
                throw PipeFailure{HRESULT_FROM_WIN32(err)};
        }
        LogPrintf(L"CloseHandle end");
        m_hPipe = NULL;
    }
    LogPrintf(L"ClosePipe end");
}

void CJobPipeServer::Communicate()
{
    try {
        HRESULT hr = CreatePipe();
        if (FAILED(hr))
            throw PipeFailure{hr};
        while (!m_bEnd) {
            LogPrintf(L"Communicate() start");
            if (MessageLoop()) {
                DisconnectNamedPipe(m_hPipe);
                ClosePipe();
                hr = CreatePipe();
                if (FAILED(hr))
                    throw PipeFailure{hr};
            }
            LogPrintf(L"Communicate() end");
            Sleep(kIdlePause);
        }
    } catch (const PipeFailure& failure) {
        LogSystemMessage(failure.hr);
    }
}

CJobPipeServer::ReadResult CJobPipeServer::ReadMessage(DWORD* code)
{
    BYTE buf[sizeof(DWORD)] = {1, 0, 0, 0};
    DWORD total = 0;
    while (total < sizeof buf) {
        DWORD got = 0;
        if (!ReadFile(m_hPipe, buf + total, (DWORD)sizeof buf - total, &got, NULL)) {
            const DWORD err = GetLastError();
            return err == ERROR_PIPE_LISTENING && total == 0 ? ReadListening : ReadDropped;
        }
        total += got;
    }
    *code = (DWORD)buf[0] | ((DWORD)buf[1] << 8) | ((DWORD)buf[2] << 16) | ((DWORD)buf[3] << 24);
    return ReadCode;
}

void CJobPipeServer::WriteReply(DWORD value)
{
    const BYTE buf[sizeof(DWORD)] = {(BYTE)value, (BYTE)(value >> 8), (BYTE)(value >> 16), (BYTE)(value >> 24)};
    DWORD written = 0;
    // A failed or short write shows at the next read.
    WriteFile(m_hPipe, buf, sizeof buf, &written, NULL);
}

int CJobPipeServer::ServeMessages(const wchar_t* className)
{
    for (;;) {
        LogPrintf(L"%s::MessageLoop start", className);
        if (!m_hPipe || m_hPipe == INVALID_HANDLE_VALUE)
            return 1;
        DWORD code = 1;
        const ReadResult read = ReadMessage(&code);
        if (read == ReadListening) {
            LogPrintf(L"%s::MessageLoop Read File failed", className);
            return 0;
        }
        if (read == ReadDropped)
            return 1;
        if (Dispatch(code))
            continue;
        if (code == JOBPIPE_MSG_DISCONNECT)
            LogPrintf(L"JOBPIPE_MSG_DISCONNECT");
        LogPrintf(L"%s::MessageLoop end", className);
        return 1;
    }
}

int CJobPipeServerBetweenServiceAndJobCore::MessageLoop()
{
    return ServeMessages(L"CJobPipeServerBetweenServiceAndJobCore");
}

bool CJobPipeServerBetweenServiceAndJobCore::Dispatch(DWORD code)
{
    switch (code) {
    case JOBPIPE_MSG_GET_JOB_NUMBER:
        LogPrintf(L"OnGetJobNumber start");
        OnGetJobNumber();
        LogPrintf(L"OnGetJobNumber end");
        return true;
    case JOBPIPE_MSG_LOCK_DISABLE_SVC:
        LogPrintf(L"OnLockDisableSVC start");
        OnLockDisableSVC();
        LogPrintf(L"OnLockDisableSVC end");
        return true;
    case JOBPIPE_MSG_UNLOCK_DISABLE_SVC:
        LogPrintf(L"OnUnlockDisableSVC start");
        OnUnlockDisableSVC();
        LogPrintf(L"OnUnlockDisableSVC end");
        return true;
    default:
        return false;
    }
}

void CJobPipeServerBetweenServiceAndJobCore::OnGetJobNumber()
{
    LogPrintf(L"JobNumber is %d (OnGetJobNumber())", (int)m_nJobNumber);
    WriteReply((DWORD)m_nJobNumber);
}

void CJobPipeServerBetweenServiceAndJobCore::OnLockDisableSVC()
{
    InterlockedExchange(&m_bDisableSVC, TRUE);
}

void CJobPipeServerBetweenServiceAndJobCore::OnUnlockDisableSVC()
{
    InterlockedExchange(&m_bDisableSVC, FALSE);
    InterlockedExchange(&m_nJobNumber, 0);
}

int CJobPipeServerBetweenServiceAndJobReader::MessageLoop()
{
    return ServeMessages(L"CJobPipeServerBetweenServiceAndJobReader");
}

bool CJobPipeServerBetweenServiceAndJobReader::Dispatch(DWORD code)
{
    if (code != JOBPIPE_MSG_GET_FUNCTION_ID)
        return false;
    LogPrintf(L"OnGetFunctionID start");
    OnGetFunctionID();
    LogPrintf(L"OnGetFunctionID end");
    return true;
}

void CJobPipeServerBetweenServiceAndJobReader::OnGetFunctionID()
{
    WriteReply((DWORD)m_nFunctionID);
}

CJobPipeServerBetweenServiceAndJobCore* volatile g_pJobPipeServer = NULL;
CJobPipeServerBetweenServiceAndJobReader* volatile g_pJobReaderPipeServer = NULL;

bool BuildJobPipeName(const wchar_t* product, const wchar_t* suffix, std::wstring* name)
{
    wchar_t buf[128];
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
    Server* server = new (std::nothrow) Server;
    if (!server)
        return false;
    std::wstring name;
    if (!BuildJobPipeName(GetProductName().c_str(), suffix, &name) || FAILED(server->start(name.c_str()))) {
        delete server;
        *global = NULL;
        return false;
    }
    *global = server;
    return true;
}

}  // namespace

bool StartJobPipeServers()
{
    AcquireSRWLockExclusive(&g_startLock);
    bool ok = g_pJobPipeServer || StartServer(&g_pJobPipeServer, L" Service Pipe for JobCore");
    if (ok && !g_pJobReaderPipeServer)
        ok = StartServer(&g_pJobReaderPipeServer, L" Service Pipe for JobReader");
    ReleaseSRWLockExclusive(&g_startLock);
    return ok;
}
