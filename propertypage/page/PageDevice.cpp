/*
 * Owns the page's still-image object, the library it comes from and the opened device, and keeps
 * the one-touch component suspended while the page has them. OpenPageDevice takes these in order
 * and stops at the first failure, leaving whatever it got for ClosePageDevice. ClosePageDevice
 * releases them in reverse order and checks each one separately, so it may follow an open that
 * stopped at any point.
 */
#include "PageDevice.h"

#include "DeviceChannel.h"
#include "ModelTraits.h"
#include "PageLog.h"
#include "PassThrough.h"
#include "QuikletAccess.h"
#include "SystemLibrary.h"

namespace {

IStillImageW* g_pSti = NULL;
HMODULE g_hStiLibrary = NULL;
bool g_bQuikletSuspended = false;

typedef HRESULT(WINAPI* PFN_StiCreateInstanceW)(HINSTANCE, DWORD, IStillImageW**, LPUNKNOWN);

HRESULT CreateStillImage(IStillImageW** ppSti)
{
    *ppSti = NULL;
    // sti.dll is loaded from the system folder once and stays loaded until ClosePageDevice frees
    // it.
    if (!g_hStiLibrary) {
        g_hStiLibrary = LoadSystemLibrary(L"sti.dll");
        if (!g_hStiLibrary)
            return HRESULT_FROM_WIN32(GetLastError());
    }
    PFN_StiCreateInstanceW pfnCreate = reinterpret_cast<PFN_StiCreateInstanceW>(
        reinterpret_cast<void*>(GetProcAddress(g_hStiLibrary, "StiCreateInstanceW")));
    if (!pfnCreate)
        return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    return pfnCreate(GetModuleHandleW(NULL), STI_VERSION, ppSti, NULL);
}

// The one-touch exchange takes the model name as 8-bit text.
BOOL AccessQuiklet(int nFlag)
{
    const ModelTraits& traits = GetModelTraits();
    char model[32];
    // Fails when the model name does not fit in 32 bytes with its terminator; the component is
    // then not touched.
    if (!WideCharToMultiByte(CP_ACP, 0, traits.pszModelName, -1, model, sizeof model, NULL, NULL))
        return FALSE;
    return AccessToQuiklet(traits.pszMutexName, model, nFlag);
}

// Escapes 2 and 3 go in the by-reference convention in every build: the
// word is written through the input pointer, the value travels as it.
void PrepareUsbSequence(IStiDevice* pDevice)
{
    DWORD dwType = 0;
    // The type stays 0, and no sequence is sent, when the escape reports none.
    pDevice->Escape(EscapeInterfaceType, &dwType, 0, NULL, 0, NULL);
    if (dwType == InterfaceTypeUsb)
        pDevice->Escape(EscapeUsbCommandSequence, reinterpret_cast<LPVOID>(static_cast<ULONG_PTR>(1)), 0, NULL, 0,
                        NULL);
}

}  // namespace

BOOL HasStillImage()
{
    return g_pSti != NULL;
}

BOOL OpenPageDevice(HWND hPage, PSTI_DEVICE_INFORMATIONW psdi)
{
    HRESULT hr = CreateStillImage(&g_pSti);
    if (FAILED(hr) || !g_pSti) {
        LogPrintf(L"StiCreateInstance hRes = %08X", (unsigned)hr);
        return FALSE;
    }
    // Stored before psdi is checked, so OnApply sees a null here and does nothing for a page
    // without device information.
    SetWindowLongPtrW(hPage, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(psdi));
    if (!psdi) {
        LogPrintf(L"g_pSti = %08X,  psdi = %08X", (unsigned)(ULONG_PTR)g_pSti, (unsigned)(ULONG_PTR)psdi);
        return FALSE;
    }
    if (!AccessQuiklet(QUIKLET_SUSPEND)) {
        LogPrintf(L"AccessToQuiklet is Failed.");
        return FALSE;
    }
    g_bQuikletSuspended = true;
    IStiDevice* pDevice = NULL;
    hr = g_pSti->CreateDevice(psdi->szDeviceInternalName, STI_DEVICE_CREATE_BOTH, &pDevice, NULL);
    if (FAILED(hr) || !pDevice) {
        LogPrintf(L"CreateDevice Error Code : 0x%08X szDeviceInternalName %s", (unsigned)hr,
                  psdi->szDeviceInternalName);
        return FALSE;
    }
    // Recorded before locking, so that a failed lock still leaves the device to be released at
    // close.
    SetOpenDevice(pDevice);
    hr = pDevice->LockDevice(DeviceLockTimeout);
    if (FAILED(hr)) {
        LogPrintf(L"pDevice->LockDevice Error Code : 0x%08X", (unsigned)hr);
        return FALSE;
    }
    PrepareUsbSequence(pDevice);
    if (FAILED(pDevice->UnLockDevice())) {
        LogPrintf(L"pDevice->UnLockDevice Error");
        return FALSE;
    }
    return TRUE;
}

void ClosePageDevice()
{
    IStiDevice* pDevice = GetOpenDevice();
    if (pDevice) {
        pDevice->UnLockDevice();
        pDevice->Release();
        SetOpenDevice(NULL);
    }
    // Resumed only after a suspend that worked, and only once.
    if (g_bQuikletSuspended) {
        AccessQuiklet(QUIKLET_RESUME);
        g_bQuikletSuspended = false;
    }
    if (g_pSti) {
        g_pSti->Release();
        g_pSti = NULL;
    }
    if (g_hStiLibrary) {
        FreeLibrary(g_hStiLibrary);
        g_hStiLibrary = NULL;
    }
}
