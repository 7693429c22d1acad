#pragma once
// The still-image worker: one thread per process, a single-threaded COM
// apartment, that makes every call of the still-image interface. Other
// threads post a request to it and wait for the answer.
#include "StiRequest.h"

// Thread messages of the worker.
const UINT STIWM_QUIT = 0x8001;
const UINT STIWM_REQUEST = 0x8002;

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

    bool IsRunning() const { return m_hThread != NULL; }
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
    HANDLE m_hThread;
    DWORD m_dwThreadId;
    IStillImageW* m_pSti;
};

// Whether this call must use the packed records: always in a 64-bit build;
// in a 32-bit build when the process runs under WOW64.
bool StiUsePackedForm();

// The read area of a packed reply as the worker hands it to the driver: for
// reads of 512 bytes or more, 0x62 at the first and last byte and at every
// 256 + 512k below length - 256; all else zero.
void StiPresetReadArea(BYTE* area, DWORD length);
