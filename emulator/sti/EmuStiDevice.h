/*
 * Declares the COM object for one opened scanner. The destructor is private and the reference
 * count starts at one, so the object can only be made with new and freed by the Release that
 * brings the count to zero.
 */
#pragma once
// IStiDevice of the emulated scanner.
#include "DeviceLock.h"

#include <windows.h>
#include <sti.h>

class CEmuStiDevice : public IStiDevice {
public:
    CEmuStiDevice();

    STDMETHODIMP QueryInterface(REFIID riid, LPVOID* ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP Initialize(HINSTANCE, LPCWSTR, DWORD, DWORD) override;
    STDMETHODIMP GetCapabilities(PSTI_DEV_CAPS caps) override;
    STDMETHODIMP GetStatus(PSTI_DEVICE_STATUS status) override;
    STDMETHODIMP DeviceReset() override;
    STDMETHODIMP Diagnostic(LPSTI_DIAG) override;
    STDMETHODIMP Escape(STI_RAW_CONTROL_CODE code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                        LPDWORD actual) override;
    STDMETHODIMP GetLastError(LPDWORD error) override;
    STDMETHODIMP LockDevice(DWORD timeout) override;
    STDMETHODIMP UnLockDevice() override;
    STDMETHODIMP RawReadData(LPVOID, LPDWORD, LPOVERLAPPED) override;
    STDMETHODIMP RawWriteData(LPVOID, DWORD, LPOVERLAPPED) override;
    STDMETHODIMP RawReadCommand(LPVOID, LPDWORD, LPOVERLAPPED) override;
    STDMETHODIMP RawWriteCommand(LPVOID, DWORD, LPOVERLAPPED) override;
    STDMETHODIMP Subscribe(LPSTISUBSCRIBE) override;
    STDMETHODIMP GetLastNotificationData(LPSTINOTIFY) override;
    STDMETHODIMP UnSubscribe() override;
    STDMETHODIMP GetLastErrorInfo(STI_ERROR_INFO*) override;

private:
    // Private so that only Release can delete; a stack instance or a direct delete does not
    // compile.
    virtual ~CEmuStiDevice();
    void LogEvent(int kind, DWORD value, HRESULT hr);

    // Starts at 1, which is the reference owned by whoever called new.
    volatile LONG m_ref = 1;
    // The driver's lock, shared with every other device object of any
    // process; taken and given back on any thread.
    CEmuDeviceLock m_lock;
};
