#pragma once
// The job pipes: two named-pipe servers in the event service's process,
// each with one thread and one pipe instance at a time. Job programs send
// 4-byte little-endian codes; replies are 4-byte values.
#include <windows.h>

#include <string>

enum JobPipeMessage : DWORD {
    JOBPIPE_MSG_GET_JOB_NUMBER = 2,
    JOBPIPE_MSG_LOCK_DISABLE_SVC = 3,
    JOBPIPE_MSG_UNLOCK_DISABLE_SVC = 4,
    JOBPIPE_MSG_DISCONNECT = 5,
    JOBPIPE_MSG_GET_FUNCTION_ID = 6,
};

class CJobPipeServer {
public:
    CJobPipeServer();
    virtual ~CJobPipeServer();
    // 0 keeps the pipe instance; nonzero drops the connection and makes a
    // new instance.
    virtual int MessageLoop() = 0;

    // Starts the thread serving "\\.\pipe\" + name; a result code.
    HRESULT start(const wchar_t* name);
    static DWORD WINAPI ThreadFunction(LPVOID server);

    const std::wstring& PipeName() const { return m_strPipeName; }

protected:
    HRESULT CreatePipe();
    // Throws the failure as a HRESULT.
    void ClosePipe();
    void Communicate();

    enum ReadResult { ReadCode, ReadListening, ReadDropped };
    // Reads until a whole 4-byte code has come or the read fails: a partial
    // code is never dispatched.
    ReadResult ReadMessage(DWORD* code);
    void WriteReply(DWORD value);
    // Serves the connected client message by message: each whole code goes
    // to Dispatch; 5 and the codes it does not handle end the connection.
    int ServeMessages(const wchar_t* className);
    // True when the code was handled and the client may send the next.
    virtual bool Dispatch(DWORD code) = 0;

    HANDLE m_hThread = NULL;
    DWORD m_dwThreadId = 0;
    HANDLE m_hPipe = NULL;
    std::wstring m_strPipeName;
    volatile LONG m_bEnd = FALSE;
};

class CJobPipeServerBetweenServiceAndJobCore : public CJobPipeServer {
public:
    int MessageLoop() override;
    BOOL get_DisableSVC() const { return m_bDisableSVC; }

private:
    bool Dispatch(DWORD code) override;
    void OnGetJobNumber();
    void OnLockDisableSVC();
    void OnUnlockDisableSVC();

    volatile LONG m_nJobNumber = 0;
    volatile LONG m_bDisableSVC = FALSE;
};

class CJobPipeServerBetweenServiceAndJobReader : public CJobPipeServer {
public:
    int MessageLoop() override;

private:
    bool Dispatch(DWORD code) override;
    void OnGetFunctionID();

    volatile LONG m_nFunctionID = 0;
};

// The process's servers; null until StartJobPipeServers started them.
// Never freed: their threads serve until the process ends.
extern CJobPipeServerBetweenServiceAndJobCore* volatile g_pJobPipeServer;
extern CJobPipeServerBetweenServiceAndJobReader* volatile g_pJobReaderPipeServer;

// Starts whichever server is missing; false is tried again next time.
bool StartJobPipeServers();

// "<product> Service Pipe for JobCore" / "...JobReader" in a buffer of 128
// characters; false when the product name is too long for it.
bool BuildJobPipeName(const wchar_t* product, const wchar_t* suffix, std::wstring* name);
