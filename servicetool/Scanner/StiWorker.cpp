/*
 * Runs every still-image call on one thread that owns a single-threaded COM apartment and the
 * loaded sti.dll. A caller fills a request record, and Execute hands it over through a one-entry
 * slot guarded by an SRW lock and two condition variables. The caller then sleeps until Serve has
 * run Dispatch and posted the result. Start must finish before Execute accepts requests, and Stop
 * ends the loop and unloads the library. Pass-through commands build their records on the calling
 * thread, either in per-thread grow-only buffers or in a by-reference record, and send them as
 * escape requests.
 */
#include "StiWorker.h"
#include "SystemLibrary.h"

#include "CommandBlocks.h"
#include "PassThrough.h"
#include "PassThroughForm.h"
#include "ThreadLocal.h"

#include <process.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <vector>

namespace {

struct StiStartParam {
    CStiWorker* pWorker;
    HANDLE hStarted;
};

typedef HRESULT(WINAPI* PFN_StiCreateInstanceW)(HINSTANCE, DWORD, IStillImageW**, LPUNKNOWN);

// What a calling thread keeps between its requests: the records of a
// packed pass-through, which only grow.
struct StiCallerKit {
    std::vector<BYTE> request;
    std::vector<BYTE> reply;
};

// There is one kit per calling thread. Its buffers are filled and read on the caller's thread, and
// the worker uses them only while that caller is blocked in Execute, so two callers never share
// one.
CThreadLocal<StiCallerKit> g_callerKit;

StiCallerKit& CallerKit()
{
    return g_callerKit.Get();
}

// `n` zeroed bytes of a grow-only buffer; null when it cannot grow.
BYTE* Zeroed(std::vector<BYTE>& buffer, size_t n)
{
    // Only growth can throw. A smaller n reuses the existing storage, and only the first n bytes
    // are cleared.
    try {
        if (buffer.size() < n)
            buffer.resize(n);
    } catch (const std::bad_alloc&) {
        return NULL;
    }
    memset(buffer.data(), 0, n);
    return buffer.data();
}

HMODULE LoadSystemSti()
{
    return LoadSystemLibrary(L"sti.dll");
}

}  // namespace

bool StiUsePackedForm()
{
    return PassThroughUsePackedForm();
}

void StiPresetReadArea(BYTE* area, DWORD length)
{
    // Shorter areas stay all zero, and this guard also keeps length - 256 from wrapping below zero
    // in the loop. For length 1024 the marks go at 0, 256 and 1023; for length 512, only at 0 and
    // 511.
    if (length < 512)
        return;
    area[0] = 0x62;
    area[length - 1] = 0x62;
    for (DWORD off = 256; off < length - 256; off += 512)
        area[off] = 0x62;
}

CStiWorker::CStiWorker() : m_hSti(NULL), m_dwThreadId(0), m_pSti(NULL) {}

CStiWorker::~CStiWorker()
{
    Stop();
}

bool CStiWorker::Start()
{
    // Calling Start again while the thread runs does nothing. A library loaded by an earlier
    // failed start is kept and reused.
    if (m_hThread.IsValid())
        return true;
    if (!m_hSti) {
        m_hSti = LoadSystemSti();
        if (!m_hSti)
            return false;
    }
    CHandle started(CreateEventW(NULL, TRUE, FALSE, NULL));
    if (!started.IsValid())
        return false;
    // Clears a quit flag left by an earlier Stop, so a restarted worker serves again.
    AcquireSRWLockExclusive(&m_slotLock);
    m_bQuit = false;
    m_pRequest = nullptr;
    ReleaseSRWLockExclusive(&m_slotLock);
    StiStartParam start = {this, started};
    unsigned id = 0;
    HANDLE hThread = (HANDLE)_beginthreadex(NULL, 0, ThreadProc, &start, 0, &id);
    if (!hThread)
        return false;
    // Waiting keeps `start`, which lives on this stack, alive until the thread has read it.
    // m_dwThreadId is set only afterwards, so Execute refuses requests until the thread is ready.
    WaitForSingleObject(started, INFINITE);
    m_hThread.Reset(hThread);
    m_dwThreadId = id;
    return true;
}

unsigned __stdcall CStiWorker::ThreadProc(void* param)
{
    StiStartParam* start = static_cast<StiStartParam*>(param);
    CStiWorker* self = start->pWorker;
    MSG msg;
    // The thread's message queue exists from the start, as an apartment's
    // thread has one.
    PeekMessageW(&msg, NULL, WM_USER, WM_USER, PM_NOREMOVE);
    CoInitialize(NULL);
    SetEvent(start->hStarted);  // `start` is gone after this
    self->Serve();
    CoUninitialize();
    return 0;
}

void CStiWorker::Serve()
{
    AcquireSRWLockExclusive(&m_slotLock);
    for (;;) {
        // Sleeps with the slot lock released; the loop, rather than a single wait, covers spurious
        // wake-ups.
        while (!m_pRequest && !m_bQuit)
            SleepConditionVariableSRW(&m_requested, &m_slotLock, INFINITE, 0);
        // A request handed over before the stop is still answered: its
        // caller is waiting for it.
        if (!m_pRequest)
            break;
        tagSTIREQUEST* pRequest = m_pRequest;
        m_pRequest = nullptr;
        // Dispatch runs without the slot lock, so Stop can set the quit flag meanwhile; the
        // current caller still gets its answer.
        ReleaseSRWLockExclusive(&m_slotLock);
        const HRESULT hr = Dispatch(*pRequest);
        AcquireSRWLockExclusive(&m_slotLock);
        m_hrAnswer = hr;
        m_bAnswered = true;
        // Woken after the lock is free: a caller woken while it is held
        // would only wake to wait for the lock, a second switch.
        ReleaseSRWLockExclusive(&m_slotLock);
        WakeConditionVariable(&m_answered);
        AcquireSRWLockExclusive(&m_slotLock);
    }
    ReleaseSRWLockExclusive(&m_slotLock);
}

HRESULT CStiWorker::Execute(tagSTIREQUEST& request)
{
    // The thread id is zero until Start has finished and again after Stop, so a worker that is not
    // running fails at once.
    if (!m_dwThreadId)
        return E_FAIL;
    // Callers take turns; the one in the slot sleeps until its answer.
    AcquireSRWLockExclusive(&m_callers);
    AcquireSRWLockExclusive(&m_slotLock);
    HRESULT hr = E_FAIL;
    // Once Stop has set the quit flag, no request is placed and the caller gets E_FAIL.
    if (!m_bQuit) {
        m_pRequest = &request;
        m_bAnswered = false;
        // As in Serve: the worker is woken with the lock free.
        ReleaseSRWLockExclusive(&m_slotLock);
        WakeConditionVariable(&m_requested);
        AcquireSRWLockExclusive(&m_slotLock);
        while (!m_bAnswered)
            SleepConditionVariableSRW(&m_answered, &m_slotLock, INFINITE, 0);
        hr = m_hrAnswer;
    }
    ReleaseSRWLockExclusive(&m_slotLock);
    ReleaseSRWLockExclusive(&m_callers);
    return hr;
}

void CStiWorker::Stop()
{
    if (m_hThread.IsValid()) {
        AcquireSRWLockExclusive(&m_slotLock);
        m_bQuit = true;
        WakeConditionVariable(&m_requested);
        ReleaseSRWLockExclusive(&m_slotLock);
        // Joining the thread before FreeLibrary keeps the library loaded while the last dispatched
        // call may still be running in it.
        WaitForSingleObject(m_hThread, INFINITE);
        m_hThread.Reset();
    }
    if (m_hSti)
        FreeLibrary(m_hSti);
    m_hSti = NULL;
    m_dwThreadId = 0;
    m_pSti = NULL;
}

HRESULT CStiWorker::Dispatch(tagSTIREQUEST& r)
{
    // The first switch handles the instance requests and checks that device requests carry a
    // device. Device requests then fall through to the second switch, whose default case is the
    // escape call.
    switch (r.dwKind) {
    case STIREQ_CREATE_INSTANCE: {
        if (!m_hSti)
            return STIREQ_E_CANTLOADLIBRARY;
        PFN_StiCreateInstanceW pfn = reinterpret_cast<PFN_StiCreateInstanceW>(
            reinterpret_cast<void*>(GetProcAddress(m_hSti, "StiCreateInstanceW")));
        if (!pfn)
            return STIREQ_E_FUNCNOTFOUND;
        IStillImageW* pSti = NULL;
        HRESULT hr = pfn(reinterpret_cast<HINSTANCE>(r.args[0]), STI_VERSION_REAL, &pSti, NULL);
        // The pointer is kept as returned, even when the call fails, and the release, list and
        // device requests all use it.
        m_pSti = pSti;
        if (IStillImageW** ppOut = reinterpret_cast<IStillImageW**>(r.args[1]))
            *ppOut = pSti;
        return hr;
    }
    case STIREQ_RELEASE_INSTANCE:
        if (!m_pSti)
            return E_FAIL;
        m_pSti->Release();
        m_pSti = NULL;
        return S_OK;
    case STIREQ_GET_DEVICE_LIST:
        if (!m_pSti)
            return E_FAIL;
        return m_pSti->GetDeviceList(0, 0, reinterpret_cast<DWORD*>(r.args[0]), reinterpret_cast<LPVOID*>(r.args[1]));
    case STIREQ_CREATE_DEVICE:
        if (!m_pSti)
            return E_FAIL;
        if (!r.args[1])
            return STIREQ_E_INVALIDPARAM;
        // The device is created for both status and data access.
        return m_pSti->CreateDevice(reinterpret_cast<LPWSTR>(r.args[0]), STI_DEVICE_CREATE_BOTH,
                                    reinterpret_cast<PSTIDEVICE*>(r.args[1]), NULL);
    case STIREQ_RELEASE_DEVICE:
    case STIREQ_LOCK_DEVICE:
    case STIREQ_UNLOCK_DEVICE:
    case STIREQ_ESCAPE:
        if (!r.pDevice)
            return E_FAIL;
        break;
    default:
        return E_FAIL;
    }
    switch (r.dwKind) {
    case STIREQ_RELEASE_DEVICE:
        r.pDevice->Release();
        return S_OK;
    case STIREQ_LOCK_DEVICE:
        return r.pDevice->LockDevice((DWORD)r.args[0]);
    case STIREQ_UNLOCK_DEVICE:
        return r.pDevice->UnLockDevice();
    default:
        return r.pDevice->Escape((STI_RAW_CONTROL_CODE)r.args[0], reinterpret_cast<LPVOID>(r.args[1]),
                                 (DWORD)r.args[2], reinterpret_cast<LPVOID>(r.args[3]), (DWORD)r.args[4],
                                 reinterpret_cast<LPDWORD>(r.args[5]));
    }
}

HRESULT CStiWorker::PassThroughPacked(IStiDevice* pDevice, DWORD mode, const BYTE* cdb, UINT cdbLength, BYTE* data,
                                      DWORD length, BYTE* status)
{
    // Only reads ask for data back, so a write's reply size is computed with zero data. A zero
    // size from either helper rejects the command.
    DWORD readLength = mode == PassThroughDataIn ? length : 0;
    size_t requestSize = PassThroughRequestSize(mode, length);
    size_t replySize = PassThroughReplySize(mode, readLength);
    if (requestSize == 0 || replySize == 0)
        return E_FAIL;
    StiCallerKit& kit = CallerKit();
    // Both records are zeroed up to their size even when reused, so fields the builder leaves
    // unset carry nothing over from an earlier command.
    BYTE* request = Zeroed(kit.request, requestSize);
    BYTE* reply = Zeroed(kit.reply, replySize);
    if (!request || !reply)
        return E_FAIL;
    BuildPassThroughRequest(request, requestSize, mode, cdb, cdbLength, data, length);
    if (mode == PassThroughDataIn)
        StiPresetReadArea(reply + PassThroughReplyHeader, length);

    DWORD returned = 0;
    tagSTIREQUEST r = {};
    r.dwKind = STIREQ_ESCAPE;
    r.pDevice = pDevice;
    r.args[0] = EscapePassThrough;
    r.args[1] = reinterpret_cast<ULONG_PTR>(request);
    r.args[2] = (DWORD)requestSize;
    r.args[3] = reinterpret_cast<ULONG_PTR>(reply);
    r.args[4] = (DWORD)replySize;
    r.args[5] = reinterpret_cast<ULONG_PTR>(&returned);
    // A failed call leaves nothing to trust in the reply, a good status
    // word included.
    const HRESULT hr = Execute(r);
    if (FAILED(hr))
        return E_FAIL;

    // The status word sits at the start of the reply, and read data follows PassThroughReplyHeader
    // bytes later.
    memcpy(status, reply, sizeof(PassThroughStatus));
    if (mode == PassThroughDataIn && length > 0)
        memcpy(data, reply + PassThroughReplyHeader, length);
    return S_OK;
}

#if !defined(_WIN64)
HRESULT CStiWorker::PassThroughByRef(IStiDevice* pDevice, DWORD mode, const BYTE* cdb, UINT cdbLength, BYTE* data,
                                     DWORD length, BYTE* status)
{
    // This record holds the caller's own data and status pointers, so nothing is copied back
    // afterwards. The escape carries only the record's address, with zero sizes and no output
    // buffer.
    PassThroughRequestByRef req = {};
    req.dwMode = mode;
    memcpy(req.cdb, cdb, cdbLength);
    req.wCdbLength = (WORD)cdbLength;
    req.dwDataLength = length;
    req.pData = data;
    req.pStatus = reinterpret_cast<PassThroughStatus*>(status);

    tagSTIREQUEST r = {};
    r.dwKind = STIREQ_ESCAPE;
    r.pDevice = pDevice;
    r.args[0] = EscapePassThrough;
    r.args[1] = reinterpret_cast<ULONG_PTR>(&req);
    return FAILED(Execute(r)) ? E_FAIL : S_OK;
}
#endif

HRESULT CStiWorker::PassThroughOnce(IStiDevice* pDevice, const BYTE* cdb, UINT cdbLength, BYTE* data, DWORD length,
                                    int direction, bool* pGood)
{
    *pGood = false;
    // A null or empty command block, or one longer than PassThroughMaxCdb, fails before any
    // request is sent.
    if (!cdb || cdbLength == 0 || cdbLength > PassThroughMaxCdb)
        return E_FAIL;
    // The mode follows from whether a data buffer is given and from the direction.
    DWORD mode = PassThroughModeFor(data, direction == STI_DIR_OUT);
    BYTE status[sizeof(PassThroughStatus)] = {};

    HRESULT hr;
#if defined(_WIN64)
    hr = PassThroughPacked(pDevice, mode, cdb, cdbLength, data, length, status);
#else
    if (StiUsePackedForm())
        hr = PassThroughPacked(pDevice, mode, cdb, cdbLength, data, length, status);
    else
        hr = PassThroughByRef(pDevice, mode, cdb, cdbLength, data, length, status);
#endif
    *pGood = SUCCEEDED(hr) && PassThroughStatusWord(status) == PassThroughStatusGood;
    return hr;
}

HRESULT CStiWorker::ScsiPassThrough(IStiDevice* pDevice, const BYTE* cdb, UINT cdbLength, BYTE* data, DWORD length,
                                    BYTE* sense, int direction)
{
    bool bGood = false;
    HRESULT hr = PassThroughOnce(pDevice, cdb, cdbLength, data, length, direction, &bGood);
    if (FAILED(hr)) {
        // The driver failed the call itself: no status, no sense to fetch.
        // Sense left from an earlier command must not pass for this one's.
        if (sense)
            memset(sense, 0, TxCdb::RequestSenseLength);
        return hr;
    }
    if (bGood)
        return S_OK;
    if (!sense)
        return E_FAIL;  // a failure stays a failure, with or without sense to fetch
    // The REQUEST SENSE belongs to this call alone: its own failure asks for
    // nothing more, and no state is shared with another caller's command.
    memset(sense, 0, TxCdb::RequestSenseLength);  // a failed REQUEST SENSE leaves no stale sense
    PassThroughOnce(pDevice, TxCdb::RequestSense, sizeof TxCdb::RequestSense, sense, TxCdb::RequestSenseLength,
                    STI_DIR_IN, &bGood);
    // The REQUEST SENSE result, kept only in bGood, does not change the answer: the first
    // command's failure is what gets reported.
    return E_FAIL;
}
