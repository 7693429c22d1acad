/*
 * Declares the COM object that lists and opens the emulated scanner. Its reference count starts at
 * one for the creator, and the private destructor means it can only be freed by the Release that
 * brings the count to zero.
 */
#pragma once
// IStillImageW of the stand-in: lists the emulated scanner and opens it.
#include <windows.h>
#include <sti.h>

class CEmuStillImage : public IStillImageW {
public:
    CEmuStillImage();

    STDMETHODIMP QueryInterface(REFIID riid, LPVOID* ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP Initialize(HINSTANCE, DWORD) override;
    STDMETHODIMP GetDeviceList(DWORD type, DWORD flags, DWORD* count, LPVOID* list) override;
    STDMETHODIMP GetDeviceInfo(LPWSTR name, LPVOID* info) override;
    STDMETHODIMP CreateDevice(LPWSTR name, DWORD mode, PSTIDEVICE* device, LPUNKNOWN outer) override;
    STDMETHODIMP GetDeviceValue(LPWSTR, LPWSTR, LPDWORD, LPBYTE, LPDWORD) override;
    STDMETHODIMP SetDeviceValue(LPWSTR, LPWSTR, DWORD, LPBYTE, DWORD) override;
    STDMETHODIMP GetSTILaunchInformation(LPWSTR, DWORD*, LPWSTR) override;
    STDMETHODIMP RegisterLaunchApplication(LPWSTR, LPWSTR) override;
    STDMETHODIMP UnregisterLaunchApplication(LPWSTR) override;
    STDMETHODIMP EnableHwNotifications(LPCWSTR, WINBOOL) override;
    STDMETHODIMP GetHwNotificationState(LPCWSTR, WINBOOL*) override;
    STDMETHODIMP RefreshDeviceBus(LPCWSTR) override;
    STDMETHODIMP LaunchApplicationForDevice(LPWSTR, LPWSTR, LPSTINOTIFY) override;
    STDMETHODIMP SetupDeviceParameters(PSTI_DEVICE_INFORMATIONW) override;
    STDMETHODIMP WriteToErrorLog(DWORD, LPCWSTR) override;

private:
    // Private so that only Release can delete; a stack instance or a direct delete does not
    // compile.
    virtual ~CEmuStillImage();

    // Starts at 1, which is the reference owned by whoever called new.
    volatile LONG m_ref = 1;
};
