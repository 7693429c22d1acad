/*
 * Turns each call on one opened still-image device into a request record that the worker runs.
 * Word queries and the USB setter choose between two forms: a packed form with real buffer sizes,
 * or a form that carries a pointer or value in the input argument. Command blocks go through the
 * worker's pass-through, and a failure's sense block reaches the caller and a locked last-sense
 * copy.
 */
#include "StiDeviceProxy.h"

#include "PassThrough.h"

#include <string.h>

CStiDeviceProxy::CStiDeviceProxy(IStiDevice* pDevice, CStiWorker* pWorker)
    : m_lRef(1), m_pDevice(pDevice), m_pWorker(pWorker)
{
    memset(m_Sense, 0, sizeof m_Sense);
}

LONG CStiDeviceProxy::AddRef()
{
    return InterlockedIncrement(&m_lRef);
}

HRESULT CStiDeviceProxy::Release()
{
    // Only the call that takes the count to zero goes on: the device is released on the worker,
    // and the proxy is freed only when that request succeeds.
    if (InterlockedDecrement(&m_lRef) != 0)
        return S_OK;
    HRESULT hr = Call(STIREQ_RELEASE_DEVICE);
    if (SUCCEEDED(hr))
        delete this;
    return hr;
}

HRESULT CStiDeviceProxy::Call(DWORD dwKind, ULONG_PTR a0)
{
    // Unused arguments stay zero in the record; only the first argument is filled here.
    tagSTIREQUEST r = {};
    r.dwKind = dwKind;
    r.pDevice = m_pDevice;
    r.args[0] = a0;
    return m_pWorker->Execute(r);
}

HRESULT CStiDeviceProxy::LockDevice(DWORD dwTimeOut)
{
    return Call(STIREQ_LOCK_DEVICE, dwTimeOut);
}

HRESULT CStiDeviceProxy::UnLockDevice()
{
    return Call(STIREQ_UNLOCK_DEVICE);
}

HRESULT CStiDeviceProxy::Escape(DWORD dwCode, LPVOID pIn, DWORD cbIn, LPVOID pOut, DWORD cbOut, LPDWORD pcbReturned)
{
    tagSTIREQUEST r = {};
    r.dwKind = STIREQ_ESCAPE;
    r.pDevice = m_pDevice;
    r.args[0] = dwCode;
    r.args[1] = reinterpret_cast<ULONG_PTR>(pIn);
    r.args[2] = cbIn;
    r.args[3] = reinterpret_cast<ULONG_PTR>(pOut);
    r.args[4] = cbOut;
    r.args[5] = reinterpret_cast<ULONG_PTR>(pcbReturned);
    return m_pWorker->Execute(r);
}

HRESULT CStiDeviceProxy::QueryWord(DWORD dwCode, DWORD* pdwValue)
{
    // In the packed form pdwValue is the four-byte output buffer, and the driver reports the
    // length returned. Otherwise pdwValue goes as the input pointer, with zero sizes and no output
    // buffer.
    if (StiUsePackedForm()) {
        DWORD returned = 0;
        return Escape(dwCode, NULL, 0, pdwValue, sizeof(DWORD), &returned);
    }
    return Escape(dwCode, pdwValue, 0, NULL, 0, NULL);
}

HRESULT CStiDeviceProxy::GetInterfaceType(DWORD* pdwType)
{
    return QueryWord(EscapeInterfaceType, pdwType);
}

HRESULT CStiDeviceProxy::GetDeviceStatus(DWORD* pdwStatus)
{
    return QueryWord(EscapeDeviceStatus, pdwStatus);
}

HRESULT CStiDeviceProxy::SetUsbCommandSequence(DWORD dwValue)
{
    if (StiUsePackedForm()) {
        DWORD returned = 0;
        return Escape(EscapeUsbCommandSequence, &dwValue, sizeof dwValue, NULL, 0, &returned);
    }
    // The value travels in place of the input pointer.
    return Escape(EscapeUsbCommandSequence, reinterpret_cast<LPVOID>(static_cast<ULONG_PTR>(dwValue)), 0, NULL, 0,
                  NULL);
}

HRESULT CStiDeviceProxy::Exec(const BYTE* pCdb, UINT nCdbLength, BYTE* pData, DWORD dwLength, int direction,
                              BYTE* pSense)
{
    BYTE sense[SenseBlockSize];
    memset(sense, 0, sizeof sense);
    HRESULT hr = m_pWorker->ScsiPassThrough(m_pDevice, pCdb, nCdbLength, pData, dwLength, sense, direction);
    // On success neither the caller's block nor the last-sense copy is touched, so GetSense still
    // shows the last failure's sense.
    if (hr == S_OK)
        return hr;
    if (pSense)
        memcpy(pSense, sense, sizeof sense);
    // The copy is made under m_SenseLock, so a concurrent GetSense never reads a half-written
    // block.
    CCritSectLock lock(m_SenseLock);
    memcpy(m_Sense, sense, sizeof sense);
    return hr;
}

HRESULT CStiDeviceProxy::ExecNoData(const BYTE* pCdb, UINT nCdbLength, BYTE* pSense)
{
    return Exec(pCdb, nCdbLength, NULL, 0, STI_DIR_IN, pSense);
}

HRESULT CStiDeviceProxy::ExecDataOut(const BYTE* pCdb, UINT nCdbLength, const BYTE* pData, DWORD dwLength,
                                     BYTE* pSense)
{
    // The packed form copies the data; the by-reference form only reads it.
    return Exec(pCdb, nCdbLength, const_cast<BYTE*>(pData), dwLength, STI_DIR_OUT, pSense);
}

HRESULT CStiDeviceProxy::ExecDataIn(const BYTE* pCdb, UINT nCdbLength, BYTE* pData, DWORD dwLength, BYTE* pSense)
{
    return Exec(pCdb, nCdbLength, pData, dwLength, STI_DIR_IN, pSense);
}

int CStiDeviceProxy::GetSense(BYTE* pBuffer, UINT n) const
{
    CCritSectLock lock(m_SenseLock);
    if (pBuffer)
        memcpy(pBuffer, m_Sense, n < sizeof m_Sense ? n : sizeof m_Sense);
    return 0;
}
