#pragma once
// The job pipes: two named-pipe servers in the event service's process.
// Job programs send 4-byte little-endian codes; replies are 4-byte values.
//
// Every signed-in user can reach these pipes, so a server owns its name for
// as long as it runs: it holds a fixed set of instances, the first made as
// the first instance of the name, each served by a thread of its own and
// reused connection after connection (never closed while the server runs).
// A client that keeps an instance without sending its code is dropped after
// a time-out, so no client can hold the pipe for the others.
#include <windows.h>

#include <string>

#include "HandleOwner.h"

enum JobPipeMessage : DWORD {
    JOBPIPE_MSG_GET_JOB_NUMBER = 2,
    JOBPIPE_MSG_LOCK_DISABLE_SVC = 3,
    JOBPIPE_MSG_UNLOCK_DISABLE_SVC = 4,
    JOBPIPE_MSG_DISCONNECT = 5,
    JOBPIPE_MSG_GET_FUNCTION_ID = 6,
};

// One client's connection on one instance, for as long as it lasts.
struct JobPipeConnection {
    HANDLE pipe;
    HANDLE io;  // the instance's own event for its overlapped calls
    bool locked;
};

class CJobPipeServer {
public:
    // Instances per pipe: as many clients are served at once. The pipe
    // allows no more, so nobody else can add one to our name.
    static constexpr int kInstances = 8;
    // A client must complete each code within this time (the first one
    // counted from its connection); only a client holding the lock may wait
    // longer before it starts its next code.
    static constexpr DWORD kCodeTimeout = 5000;
    // A failed instance creation is tried again after this pause.
    static constexpr DWORD kRetryPause = 500;

    CJobPipeServer();
    virtual ~CJobPipeServer();

    // Starts the threads serving "\\.\pipe\" + name and returns once they
    // run; a result code. The name itself may still be taken: the first
    // instance is then tried again until it is free.
    HRESULT start(const wchar_t* name);
    // Ends the threads and waits for them; the instances are closed.
    // `unloading`: called while the module is being unloaded, under the
    // loader's lock.
    void Stop(bool unloading = false);
    static DWORD WINAPI ThreadFunction(LPVOID instance);

    const std::wstring& PipeName() const { return m_strPipeName; }

protected:
    // Serves one connected client until its connection ends.
    virtual void MessageLoop(JobPipeConnection& connection) = 0;
    // The connection has ended, however it ended.
    virtual void OnConnectionEnd(JobPipeConnection&) {}

    enum ReadResult { ReadCode, ReadDropped, ReadTimedOut, ReadStopped };
    // Reads until a whole 4-byte code has come: a partial code is never
    // dispatched.
    ReadResult ReadMessage(JobPipeConnection& connection, DWORD* code);
    void WriteReply(JobPipeConnection& connection, DWORD value);
    // Serves the connected client message by message: each whole code goes
    // to Dispatch; 5 and the codes it does not handle end the connection.
    void ServeMessages(JobPipeConnection& connection, const wchar_t* className);
    // True when the code was handled and the client may send the next.
    virtual bool Dispatch(JobPipeConnection& connection, DWORD code) = 0;

private:
    struct Instance {
        CJobPipeServer* server;
        int index;
    };
    enum WaitResult { Connected, NotConnected, Stopped };

    // The thread's work; its event to set at the end.
    static HANDLE RunThread(Instance* instance);
    HANDLE CreatePipe(bool first);
    // Every instance, trying each again until it is made; false when the
    // server stops first.
    bool CreateInstances();
    void Communicate(int index);
    WaitResult WaitForClient(HANDLE pipe, HANDLE io);
    void ClosePipe(HANDLE pipe);
    // Waits for an overlapped call: WAIT_OBJECT_0 done, WAIT_TIMEOUT or
    // stopped (the call is then cancelled and has ended).
    DWORD WaitForIo(HANDLE pipe, OVERLAPPED* ov, DWORD timeoutMs);
    bool Stopping() const { return WaitForSingleObject(m_hStop, 0) == WAIT_OBJECT_0; }

    CHandle m_hThreads[kInstances];
    // Made by the first thread before the others touch them (m_hFirstReady),
    // closed by Stop once every thread is done with them.
    CHandle m_hPipes[kInstances];
    // Set by each thread as its very last step.
    CHandle m_hEnded[kInstances];
    Instance m_instances[kInstances] = {};
    int m_nThreads = 0;
    CHandle m_hStop;
    CHandle m_hFirstReady;
    CHandle m_hAllRunning;
    volatile LONG m_nRunning = 0;
    std::wstring m_strPipeName;
};

class CJobPipeServerBetweenServiceAndJobCore : public CJobPipeServer {
public:
    ~CJobPipeServerBetweenServiceAndJobCore() override { Stop(); }
    // True while any connection holds the lock.
    BOOL get_DisableSVC() const { return m_nLocks > 0; }

private:
    void MessageLoop(JobPipeConnection& connection) override;
    void OnConnectionEnd(JobPipeConnection& connection) override;
    bool Dispatch(JobPipeConnection& connection, DWORD code) override;
    void OnGetJobNumber(JobPipeConnection& connection);
    void OnLockDisableSVC(JobPipeConnection& connection);
    void OnUnlockDisableSVC(JobPipeConnection& connection);

    volatile LONG m_nJobNumber = 0;
    // Connections holding the lock: each holds it once, until it unlocks
    // or ends.
    volatile LONG m_nLocks = 0;
};

class CJobPipeServerBetweenServiceAndJobReader : public CJobPipeServer {
public:
    ~CJobPipeServerBetweenServiceAndJobReader() override { Stop(); }

private:
    void MessageLoop(JobPipeConnection& connection) override;
    bool Dispatch(JobPipeConnection& connection, DWORD code) override;
    void OnGetFunctionID(JobPipeConnection& connection);

    volatile LONG m_nFunctionID = 0;
};

// The process's servers; null until StartJobPipeServers started them.
extern CJobPipeServerBetweenServiceAndJobCore* volatile g_pJobPipeServer;
extern CJobPipeServerBetweenServiceAndJobReader* volatile g_pJobReaderPipeServer;

// Starts whichever server is missing; false is tried again next time.
bool StartJobPipeServers();
// Ends both servers, waits for their threads and frees them (the plug-in
// is unloaded; `unloading` as for CJobPipeServer::Stop).
void StopJobPipeServers(bool unloading = false);

// "<product> Service Pipe for JobCore" / "...JobReader" in a buffer of 128
// characters; false when the product name is too long for it.
bool BuildJobPipeName(const wchar_t* product, const wchar_t* suffix, std::wstring* name);
