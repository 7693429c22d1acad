#pragma once
// The still-image worker: one thread per process, a single-threaded COM
// apartment, that makes every call of the still-image interface. Other
// threads hand a request to it and wait for the answer.
#include "HandleOwner.h"
#include "StiRequest.h"

// Direction of a pass-through command with data.
enum { STI_DIR_IN = 0, STI_DIR_OUT = 1 };

class CStiWorker {
public:
    CStiWorker();
    ~CStiWorker();

    // Loads sti.dll and starts the thread; true at once when it runs.
    bool Start();
    // Runs the request on the worker thread and waits for it; E_FAIL when
    // the worker cannot take it.
    HRESULT Execute(tagSTIREQUEST& request);
    // Ends the thread and frees sti.dll.
    void Stop();

    bool IsRunning() const { return m_hThread.IsValid(); }
    DWORD GetThreadId() const { return m_dwThreadId; }
    IStillImageW* GetStillImage() const { return m_pSti; }

    // Executes one command block through escape code 1 and, after a failed
    // status, reads the sense data into `sense` (64 bytes) with one REQUEST
    // SENSE. S_OK or E_FAIL.
    HRESULT ScsiPassThrough(IStiDevice* pDevice, const BYTE* cdb, UINT cdbLength, BYTE* data, DWORD length,
                            BYTE* sense, int direction);

private:
    CStiWorker(const CStiWorker&) = delete;
    CStiWorker& operator=(const CStiWorker&) = delete;

    static unsigned __stdcall ThreadProc(void* param);
    void Serve();
    HRESULT Dispatch(tagSTIREQUEST& request);
    // One pass-through request; *pGood when the device reported good status.
    HRESULT PassThroughOnce(IStiDevice* pDevice, const BYTE* cdb, UINT cdbLength, BYTE* data, DWORD length,
                            int direction, bool* pGood);
    HRESULT PassThroughPacked(IStiDevice* pDevice, DWORD mode, const BYTE* cdb, UINT cdbLength, BYTE* data,
                              DWORD length, BYTE* status);
#if !defined(_WIN64)
    HRESULT PassThroughByRef(IStiDevice* pDevice, DWORD mode, const BYTE* cdb, UINT cdbLength, BYTE* data,
                             DWORD length, BYTE* status);
#endif

    HMODULE m_hSti;
    CHandle m_hThread;
    DWORD m_dwThreadId;
    IStillImageW* m_pSti;

    // The hand-over: one request at a time lies in the slot. The caller
    // wakes the worker and sleeps until the worker wakes it with the
    // answer: one thread switch each way, on the process's own locks (no
    // message through the system's queue, no event per request).
    SRWLOCK m_callers = SRWLOCK_INIT;   // one caller's request in the slot at a time
    SRWLOCK m_slotLock = SRWLOCK_INIT;
    CONDITION_VARIABLE m_requested = CONDITION_VARIABLE_INIT;
    CONDITION_VARIABLE m_answered = CONDITION_VARIABLE_INIT;
    tagSTIREQUEST* m_pRequest = nullptr;  // waiting for the worker
    HRESULT m_hrAnswer = E_FAIL;
    bool m_bAnswered = false;
    bool m_bQuit = false;
};

// Whether this call must use the packed records: always in a 64-bit build;
// in a 32-bit build when the process runs under WOW64.
bool StiUsePackedForm();

// The read area of a packed reply as the worker hands it to the driver: for
// reads of 512 bytes or more, 0x62 at the first and last byte and at every
// 256 + 512k below length - 256; all else zero.
void StiPresetReadArea(BYTE* area, DWORD length);
