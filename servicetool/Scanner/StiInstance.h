#pragma once
// The process's one still-image instance: the IStillImageW made on the
// worker thread, shared by every transport that loads it.
#include "StiWorker.h"

class CStiDeviceProxy;

class CStiInstance {
public:
    // Builds the instance on first use (worker started, IStillImageW
    // created) and adds a reference to it.
    static HRESULT Acquire(HINSTANCE hInstance, CStiInstance** ppInstance);
    // Drops a reference; the last one releases the IStillImageW, stops the
    // worker and frees the instance.
    HRESULT Release();

    // The device list as the platform allocates it; free it with LocalFree.
    HRESULT GetDeviceList(DWORD* pCount, LPVOID* ppList);
    HRESULT CreateDevice(LPWSTR pszInternalName, CStiDeviceProxy** ppProxy);

    CStiWorker* GetWorker() const { return m_pWorker; }
    LONG GetRefCount() const { return m_lRef; }
    // The live instance, or null.
    static CStiInstance* GetCurrent() { return s_pInstance; }

private:
    CStiInstance();
    ~CStiInstance();
    CStiInstance(const CStiInstance&) = delete;
    CStiInstance& operator=(const CStiInstance&) = delete;

    volatile LONG m_lRef;
    IStillImageW* m_pSti;
    CStiWorker* m_pWorker;

    static CStiInstance* s_pInstance;
};
