/*
 * Gives a test an IStiDevice whose Initialize, LockDevice and UnLockDevice succeed, so code that
 * opens and locks a device gets through to Escape. Escape is not declared here, so only a derived
 * class that supplies it can be created. The virtual destructor lets such a derived stub be
 * deleted through a StubStiDevice pointer.
 */
#pragma once
// A still-image device of a test's own: every call but Escape answers
// E_NOTIMPL (locks succeed, references are not counted); a test derives and
// gives Escape the device it wants.
#include <windows.h>
#include <sti.h>

class StubStiDevice : public IStiDevice {
public:
    virtual ~StubStiDevice() = default;
    // No interface is handed out, not even IUnknown, and *ppv is nulled: code under test must use
    // the pointer it was given.
    STDMETHODIMP QueryInterface(REFIID, LPVOID* ppv) override
    {
        *ppv = NULL;
        return E_NOINTERFACE;
    }
    // AddRef and Release never delete the object, so its lifetime belongs to whoever created it,
    // not to the reference count.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP Initialize(HINSTANCE, LPCWSTR, DWORD, DWORD) override { return S_OK; }
    STDMETHODIMP GetCapabilities(PSTI_DEV_CAPS) override { return E_NOTIMPL; }
    STDMETHODIMP GetStatus(PSTI_DEVICE_STATUS) override { return E_NOTIMPL; }
    STDMETHODIMP DeviceReset() override { return E_NOTIMPL; }
    STDMETHODIMP Diagnostic(LPSTI_DIAG) override { return E_NOTIMPL; }
    STDMETHODIMP GetLastError(LPDWORD) override { return E_NOTIMPL; }
    STDMETHODIMP LockDevice(DWORD) override { return S_OK; }
    STDMETHODIMP UnLockDevice() override { return S_OK; }
    STDMETHODIMP RawReadData(LPVOID, LPDWORD, LPOVERLAPPED) override { return E_NOTIMPL; }
    STDMETHODIMP RawWriteData(LPVOID, DWORD, LPOVERLAPPED) override { return E_NOTIMPL; }
    STDMETHODIMP RawReadCommand(LPVOID, LPDWORD, LPOVERLAPPED) override { return E_NOTIMPL; }
    STDMETHODIMP RawWriteCommand(LPVOID, DWORD, LPOVERLAPPED) override { return E_NOTIMPL; }
    STDMETHODIMP Subscribe(LPSTISUBSCRIBE) override { return E_NOTIMPL; }
    STDMETHODIMP GetLastNotificationData(LPSTINOTIFY) override { return E_NOTIMPL; }
    STDMETHODIMP UnSubscribe() override { return E_NOTIMPL; }
    STDMETHODIMP GetLastErrorInfo(STI_ERROR_INFO*) override { return E_NOTIMPL; }
};
