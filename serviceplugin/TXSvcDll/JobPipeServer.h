#pragma once
// The job pipes: two named-pipe servers in the event service's process.
// Job programs send 4-byte little-endian codes; replies are 4-byte values.
//
// Every signed-in user can reach these pipes, so a server owns its name for
// as long as it runs: it holds a fixed set of instances, the first made as
// the first instance of the name, each served by a thread of its own and
// reused connection after connection (never closed while the server runs).
// A code once begun must be finished, and a reply taken, within a time-out,
// so that no client holds an instance by writing half a code or never
// reading. Between codes a client may stay quiet as long as it likes while
// an instance is free; when it is the quiet one that keeps a waiting client
// out, its connection is closed (see kInstances).
//
// The threads hold the module their code lives in (ModuleThread.h): a host
// that unloads the plug-in while the servers run leaves it loaded under
// them, and they serve on until the process ends.
#include <windows.h>

#include <string>
#include <vector>

#include "HandleOwner.h"
#include "JobLock.h"
#include "PipeInstanceStates.h"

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
    HANDLE io;     // the instance's own event for its overlapped calls
    HANDLE close;  // set when the server closes it for a waiting client
    int index;     // the instance
    DWORD quietSince = 0;
    bool dropped = false;  // a reply was not taken in time: the connection ends
    JobClient client;      // taken as it connected
};

class CJobPipeServer {
public:
    // Connections kept at once, quiet or not.
    static constexpr int kConnections = 8;
    // Instances of each pipe: one more, kept listening. A client that
    // connects to it found every other instance taken: the server then
    // closes the connection that has been quiet longest (never one in the
    // middle of a code), so that an instance listens again for the next.
    // A client cannot be seen waiting any other way: one that finds every
    // instance busy waits in WaitNamedPipe, which tells the server nothing,
    // under Windows as under wine. The pipe allows no more instances, so
    // nobody else can add one to our name.
    static constexpr int kInstances = kConnections + 1;
    // A code whose first byte has come must be complete within this time,
    // and a reply must be taken by the client within it.
    static constexpr DWORD kCodeTimeout = 5000;
    // A connection is closed for a waiting client only once it has been
    // quiet this long: one that has just connected, or just had its reply,
    // is about to speak or to go.
    static constexpr DWORD kQuietGrace = 2000;
    // A failed instance creation is tried again after this pause.
    static constexpr DWORD kRetryPause = 500;

    // `instances`: of the pipe, 1 to MAXIMUM_WAIT_OBJECTS.
    explicit CJobPipeServer(int instances = kInstances);
    virtual ~CJobPipeServer();
    CJobPipeServer(const CJobPipeServer&) = delete;
    CJobPipeServer& operator=(const CJobPipeServer&) = delete;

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
    // What a server runs beside its instances, started before them and
    // stopped after them.
    virtual HRESULT StartWatching() { return S_OK; }
    virtual void StopWatching(bool /*unloading*/) {}

    enum ReadResult { ReadCode, ReadDropped, ReadTimedOut, ReadClosed, ReadStopped };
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
    };
    enum WaitResult { Connected, NotConnected, Stopped };
    enum QuietEnd { QuietRead, QuietClose, QuietStop };

    HANDLE CreatePipe(bool first);
    // Every instance, trying each again until it is made; false when the
    // server stops first.
    bool CreateInstances();
    void Communicate(int index);
    WaitResult WaitForClient(HANDLE pipe, HANDLE io);
    void ClosePipe(HANDLE pipe);
    // Waits up to `timeoutMs` for `event` or the stop: WAIT_OBJECT_0 the
    // event, WAIT_TIMEOUT, or WAIT_ABANDONED when the server stops.
    DWORD Wait(HANDLE event, DWORD timeoutMs);
    // Waits for an overlapped call as Wait does; a call not done is
    // cancelled and has ended on return.
    DWORD WaitForIo(HANDLE pipe, OVERLAPPED* ov, DWORD timeoutMs);
    // Waits for the read `ov` of a code's first byte while the connection is
    // quiet, making room for a waiting client once it could be closed for
    // one. QuietRead: the read is over (the close or the stop came too late
    // to take it back).
    QuietEnd WaitQuiet(JobPipeConnection& connection, OVERLAPPED* ov);
    bool Stopping() const { return WaitForSingleObject(m_hStop, 0) == WAIT_OBJECT_0; }

    // The instance's state; each under m_csStates.
    void SetListening(int index);
    void SetQuiet(JobPipeConnection& connection);
    void SetBusy(const JobPipeConnection& connection);
    // Closes the connection quiet longest when no instance listens.
    void MakeRoom();

    const int m_nInstances;
    std::vector<CHandle> m_hThreads;
    // Made by the first thread before the others touch them (m_hFirstReady),
    // closed by Stop once every thread is done with them.
    std::vector<CHandle> m_hPipes;
    std::vector<Instance> m_instances;
    // Per instance: its connection is to be closed for a waiting client.
    std::vector<CHandle> m_hClose;
    CRITICAL_SECTION m_csStates;
    std::vector<PipeInstanceState> m_states;
    int m_nThreads = 0;
    CHandle m_hStop;
    CHandle m_hFirstReady;
    std::wstring m_strPipeName;
};

class CJobPipeServerBetweenServiceAndJobCore : public CJobPipeServer {
public:
    explicit CJobPipeServerBetweenServiceAndJobCore(int instances = kInstances) : CJobPipeServer(instances) {}
    ~CJobPipeServerBetweenServiceAndJobCore() override { Stop(); }
    // The lock of the job programs: set by a lock message, cleared by an
    // unlock or when every process that locked has ended.
    BOOL get_DisableSVC() const { return m_lock.IsSet(); }
    const CJobLock& JobLock() const { return m_lock; }

private:
    void MessageLoop(JobPipeConnection& connection) override;
    bool Dispatch(JobPipeConnection& connection, DWORD code) override;
    HRESULT StartWatching() override { return m_lock.Start(); }
    void StopWatching(bool unloading) override { m_lock.Stop(unloading); }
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
