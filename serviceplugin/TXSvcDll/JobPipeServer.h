#pragma once
// The job pipes: two named-pipe servers in the event service's process.
// Job programs send 4-byte little-endian codes; replies are 4-byte values.
//
// Every signed-in user can reach these pipes, so a server owns its name for
// as long as it runs: it holds a fixed set of instances, the first made as
// the first instance of the name, each served by a thread of its own and
// reused connection after connection (never closed while the server runs).
// A connected client may stay quiet between codes as long as it likes, so
// that many quiet clients are needed to hold every instance; but a code
// once begun must be finished, and a reply taken, within a time-out, so
// that no client holds an instance by writing half a code or never reading.
//
// Each thread holds a reference to the module its code lives in and leaves
// through FreeLibraryAndExitThread: a host that unloads the plug-in while the
// servers run leaves it loaded under them, and they serve on until the
// process ends.
#include <windows.h>

#include <string>

#include "HandleOwner.h"
#include "JobLock.h"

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
    bool watcher;  // its thread also waits on what the server watches
    bool dropped;  // a reply was not taken in time: the connection ends
};

class CJobPipeServer {
public:
    // Instances per pipe: as many clients are served at once. The pipe
    // allows no more, so nobody else can add one to our name.
    static constexpr int kInstances = 8;
    // A code whose first byte has come must be complete within this time,
    // and a reply must be taken by the client within it.
    static constexpr DWORD kCodeTimeout = 5000;
    // A failed instance creation is tried again after this pause.
    static constexpr DWORD kRetryPause = 500;

    CJobPipeServer();
    virtual ~CJobPipeServer();

    // Starts the threads serving "\\.\pipe\" + name; a result code. The
    // name itself may still be taken: the first instance is then tried
    // again until it is free.
    HRESULT start(const wchar_t* name);
    // Ends the threads and waits for them; the instances are closed.
    // `unloading`: the module is being unloaded, so every thread, each of
    // which held it, has let it go already, and none is waited for (the
    // last may be the one unloading it).
    void Stop(bool unloading = false);
    static DWORD WINAPI ThreadFunction(LPVOID instance);

    const std::wstring& PipeName() const { return m_strPipeName; }

protected:
    // Serves one connected client until its connection ends.
    virtual void MessageLoop(JobPipeConnection& connection) = 0;
    // What the watching thread waits on besides its own pipe (at most
    // `max` handles, which stay open while it waits), and the handling of
    // one of them that is signalled.
    virtual DWORD WatchHandles(HANDLE*, DWORD) { return 0; }
    virtual void OnWatchSignalled(HANDLE) {}

    enum ReadResult { ReadCode, ReadDropped, ReadTimedOut, ReadStopped };
    // Reads until a whole 4-byte code has come: a partial code is never
    // dispatched.
    ReadResult ReadMessage(JobPipeConnection& connection, DWORD* code);
    // A reply the client does not take in time marks the connection dropped.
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
        // The thread's own reference to the module its code lives in.
        HMODULE module;
    };
    enum WaitResult { Connected, NotConnected, Stopped };

    static void RunThread(Instance* instance);
    HANDLE CreatePipe(bool first);
    // Every instance, trying each again until it is made; false when the
    // server stops first.
    bool CreateInstances(JobPipeConnection& thread);
    void Communicate(int index);
    WaitResult WaitForClient(JobPipeConnection& thread);
    void ClosePipe(HANDLE pipe);
    // Waits up to `timeoutMs` for `event` (none: only the time), the
    // watching thread meanwhile handling what it watches: WAIT_OBJECT_0
    // the event, WAIT_TIMEOUT, or WAIT_ABANDONED when the server stops.
    DWORD Wait(const JobPipeConnection& thread, HANDLE event, DWORD timeoutMs);
    // Waits for an overlapped call as Wait does; a call not done is
    // cancelled and has ended on return.
    DWORD WaitForIo(const JobPipeConnection& thread, OVERLAPPED* ov, DWORD timeoutMs);
    bool Stopping() const { return WaitForSingleObject(m_hStop, 0) == WAIT_OBJECT_0; }

    CHandle m_hThreads[kInstances];
    // Made by the first thread before the others touch them (m_hFirstReady),
    // closed by Stop once every thread is done with them.
    CHandle m_hPipes[kInstances];
    Instance m_instances[kInstances] = {};
    int m_nThreads = 0;
    CHandle m_hStop;
    CHandle m_hFirstReady;
    std::wstring m_strPipeName;
};

class CJobPipeServerBetweenServiceAndJobCore : public CJobPipeServer {
public:
    ~CJobPipeServerBetweenServiceAndJobCore() override { Stop(); }
    // The lock of the job programs: set by a lock message, cleared by an
    // unlock or when every process that locked has ended.
    BOOL get_DisableSVC() const { return m_lock.IsSet(); }

private:
    void MessageLoop(JobPipeConnection& connection) override;
    bool Dispatch(JobPipeConnection& connection, DWORD code) override;
    DWORD WatchHandles(HANDLE* handles, DWORD max) override { return m_lock.WatchHandles(handles, max); }
    void OnWatchSignalled(HANDLE handle) override { m_lock.OnSignalled(handle); }
    void OnGetJobNumber(JobPipeConnection& connection);
    void OnLockDisableSVC(JobPipeConnection& connection);
    void OnUnlockDisableSVC(JobPipeConnection& connection);

    volatile LONG m_nJobNumber = 0;
    CJobLock m_lock;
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
// Ends both servers, waits for their threads and frees them; `unloading`
// as for CJobPipeServer::Stop.
void StopJobPipeServers(bool unloading = false);

// "<product> Service Pipe for JobCore" / "...JobReader" in a buffer of 128
// characters; false when the product name is too long for it.
bool BuildJobPipeName(const wchar_t* product, const wchar_t* suffix, std::wstring* name);
