#pragma once
// One opened still-image device, every call of which runs on the worker.
// Executes command blocks through escape code 1; a failed command's sense
// data goes to the caller's own block, and a copy is kept as the last sense.
#include "CritSect.h"
#include "StiWorker.h"

class CStiDeviceProxy {
public:
    // Takes over the reference of pDevice; starts with one reference.
    CStiDeviceProxy(IStiDevice* pDevice, CStiWorker* pWorker);

    LONG AddRef();
    // The last reference releases the device on the worker and frees the
    // proxy.
    HRESULT Release();

    HRESULT LockDevice(DWORD dwTimeOut);
    HRESULT UnLockDevice();
    HRESULT Escape(DWORD dwCode, LPVOID pIn, DWORD cbIn, LPVOID pOut, DWORD cbOut, LPDWORD pcbReturned);

    HRESULT GetInterfaceType(DWORD* pdwType);
    HRESULT SetUsbCommandSequence(DWORD dwValue);
    HRESULT GetDeviceStatus(DWORD* pdwStatus);

    enum { SenseBlockSize = 64 };
    // S_OK, or E_FAIL with the device's sense data in pSense (SenseBlockSize
    // bytes, zeroed first) when given, and in the last-sense copy.
    HRESULT ExecNoData(const BYTE* pCdb, UINT nCdbLength, BYTE* pSense = NULL);
    HRESULT ExecDataOut(const BYTE* pCdb, UINT nCdbLength, const BYTE* pData, DWORD dwLength, BYTE* pSense = NULL);
    HRESULT ExecDataIn(const BYTE* pCdb, UINT nCdbLength, BYTE* pData, DWORD dwLength, BYTE* pSense = NULL);

    // Copies min(n, 64) bytes of the last failure's sense block: with more
    // than one caller it may be another's; a caller's own is in its pSense.
    int GetSense(BYTE* pBuffer, UINT n) const;

    IStiDevice* GetDevice() const { return m_pDevice; }

private:
    ~CStiDeviceProxy() = default;
    CStiDeviceProxy(const CStiDeviceProxy&) = delete;
    CStiDeviceProxy& operator=(const CStiDeviceProxy&) = delete;

    HRESULT Call(DWORD dwKind, ULONG_PTR a0 = 0);
    HRESULT Exec(const BYTE* pCdb, UINT nCdbLength, BYTE* pData, DWORD dwLength, int direction, BYTE* pSense);
    // Codes 2 and 0x8001: a word from the driver.
    HRESULT QueryWord(DWORD dwCode, DWORD* pdwValue);

    volatile LONG m_lRef;
    IStiDevice* m_pDevice;
    CStiWorker* m_pWorker;
    mutable CCritSect m_SenseLock;
    BYTE m_Sense[SenseBlockSize];
};
