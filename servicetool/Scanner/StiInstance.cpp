/*
 * Keeps one CStiInstance per process, counted by references and guarded by one lock from its
 * creation to its last release. The first Acquire starts the worker and asks it to create the
 * IStillImageW, which the worker writes into m_pSti; later calls only add a reference. Device
 * lists and devices are made on the worker, and each device comes back wrapped in a proxy that
 * shares this worker.
 */
#include "StiInstance.h"
#include "StiDeviceProxy.h"

#include "CritSect.h"

#include <new>

CStiInstance* CStiInstance::s_pInstance = NULL;

namespace {

// Guards the one instance from its creation to its last release, so that two
// threads loading at once share one instance and one worker.
CCritSect& InstanceLock()
{
    static CCritSect lock;
    return lock;
}

} // namespace

CStiInstance::CStiInstance() : m_lRef(0), m_pSti(NULL), m_pWorker(NULL) {}

CStiInstance::~CStiInstance()
{
    delete m_pWorker;
}

HRESULT CStiInstance::Acquire(HINSTANCE hInstance, CStiInstance** ppInstance)
{
    CCritSectLock lock(InstanceLock());
    // A failure at any later step deletes the half-built instance and leaves s_pInstance null, so
    // the next Acquire starts over.
    if (!s_pInstance) {
        CStiInstance* p = new (std::nothrow) CStiInstance();
        if (!p)
            return E_FAIL;
        p->m_pWorker = new (std::nothrow) CStiWorker();
        if (!p->m_pWorker || !p->m_pWorker->Start()) {
            delete p;  // stops the worker and frees sti.dll
            return E_FAIL;
        }
        tagSTIREQUEST r = {};
        r.dwKind = STIREQ_CREATE_INSTANCE;
        r.args[0] = reinterpret_cast<ULONG_PTR>(hInstance);
        r.args[1] = reinterpret_cast<ULONG_PTR>(&p->m_pSti);
        HRESULT hr = p->m_pWorker->Execute(r);
        if (FAILED(hr)) {
            delete p;
            return hr;
        }
        s_pInstance = p;
    }
    InterlockedIncrement(&s_pInstance->m_lRef);
    if (ppInstance)
        *ppInstance = s_pInstance;
    return S_OK;
}

HRESULT CStiInstance::Release()
{
    CCritSectLock lock(InstanceLock());
    // The lock is held across the decrement, so an Acquire cannot pick up an instance that is
    // being torn down.
    if (InterlockedDecrement(&m_lRef) != 0)
        return S_OK;
    tagSTIREQUEST r = {};
    r.dwKind = STIREQ_RELEASE_INSTANCE;
    HRESULT hr = m_pWorker->Execute(r);
    // The instance stops the worker and frees itself only after the IStillImageW has been
    // released; if that request fails, the instance stays current.
    if (SUCCEEDED(hr)) {
        m_pSti = NULL;
        if (s_pInstance == this)
            s_pInstance = NULL;
        m_pWorker->Stop();
        delete this;
    }
    return hr;
}

HRESULT CStiInstance::GetDeviceList(DWORD* pCount, LPVOID* ppList)
{
    tagSTIREQUEST r = {};
    r.dwKind = STIREQ_GET_DEVICE_LIST;
    r.args[0] = reinterpret_cast<ULONG_PTR>(pCount);
    r.args[1] = reinterpret_cast<ULONG_PTR>(ppList);
    return m_pWorker->Execute(r);
}

HRESULT CStiInstance::CreateDevice(LPWSTR pszInternalName, CStiDeviceProxy** ppProxy)
{
    if (!ppProxy)
        return STIREQ_E_INVALIDPARAM;
    *ppProxy = NULL;
    IStiDevice* pDevice = NULL;
    tagSTIREQUEST r = {};
    r.dwKind = STIREQ_CREATE_DEVICE;
    r.args[0] = reinterpret_cast<ULONG_PTR>(pszInternalName);
    r.args[1] = reinterpret_cast<ULONG_PTR>(&pDevice);
    HRESULT hr = m_pWorker->Execute(r);
    if (FAILED(hr))
        return hr;
    CStiDeviceProxy* pProxy = new (std::nothrow) CStiDeviceProxy(pDevice, m_pWorker);
    // Without a proxy nothing would own the device's reference, so it is released on the worker
    // before out of memory is reported.
    if (!pProxy) {
        tagSTIREQUEST rel = {};
        rel.dwKind = STIREQ_RELEASE_DEVICE;
        rel.pDevice = pDevice;
        m_pWorker->Execute(rel);
        return E_OUTOFMEMORY;
    }
    *ppProxy = pProxy;
    return hr;
}
