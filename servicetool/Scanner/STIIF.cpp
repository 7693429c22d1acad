/*
 * Drives a scanner through the still-image service. Load acquires the shared instance. LoadDevice
 * lists the devices and lets FindDevice open the first one whose local name matches an accepted
 * name, then locks it and, for a USB device, sets the command sequence. Each failure on the way
 * goes through FailLoad, which frees the device list and calls UnloadDevice, so a failed load
 * holds no proxy, lock or instance. ReadRaw, WriteRaw and ExecNoData need a loaded device, check
 * the block length and turn a negative proxy result into a CCmdError built from that call's sense
 * block. IsDevicePresent runs the same walk without opening anything.
 */
#include "STIIF.h"

#include "CmdError.h"
#include "OvnTrace.h"
#include "STIIFNames.h"
#include "StiDeviceProxy.h"
#include "StiInstance.h"

#include "PassThrough.h"

#include <string.h>

// Every call below names CSTIIF explicitly: the scanner object derives from
// all three transports and dispatches the unqualified operations to the one
// it has selected, which need not be this one.

#define STI_TRACE COvnTrace::GetInstance()->Print

CSTIIF::CSTIIF() : m_pSti(NULL), m_pDevice(NULL), m_bLocked(FALSE), m_bUsb(FALSE) {}

CSTIIF::~CSTIIF()
{
    CSTIIF::ReleaseSti();
    Free();
}

int CSTIIF::Load()
{
    STI_TRACE("CSTIIF::Load start");
    // The instance is acquired only once; a later call that finds it held succeeds at once, so
    // Load may be called ahead of every operation.
    if (!m_pSti) {
        CStiInstance* pInstance = NULL;
        HRESULT hr = CStiInstance::Acquire(GetInstance(), &pInstance);
        // On failure m_pSti stays null, and LoadDevice and IsDevicePresent read that as a failed
        // load.
        if (FAILED(hr) || !pInstance)
            return 0;
        m_pSti = pInstance;
    }
    STI_TRACE("CSTIIF::Load end");
    return 1;
}

void CSTIIF::ReleaseSti()
{
    if (m_pSti) {
        m_pSti->Release();
        m_pSti = NULL;
    }
}

int CSTIIF::ReloadDevice()
{
    // LoadDevice is not tried when Load fails; with a device already open it answers 1 without
    // opening it again.
    return CSTIIF::Load() && CSTIIF::LoadDevice() ? 1 : 0;
}

CSTIIF::MatchResult CSTIIF::FindDevice(const void* pList, DWORD dwCount, bool bOpen)
{
    const STI_DEVICE_INFORMATIONW* info = static_cast<const STI_DEVICE_INFORMATIONW*>(pList);
    for (DWORD i = 0; i < dwCount; ++i) {
        char internalName[STI_MAX_INTERNAL_NAME_LENGTH * 2];
        // A device whose internal name has no terminator within its field, or cannot be converted,
        // ends the whole walk with MatchError rather than being skipped; the converted text is
        // used only for this check.
        if (!StiInternalNameToAnsi(info[i].szDeviceInternalName, STI_MAX_INTERNAL_NAME_LENGTH, internalName,
                                   (int)sizeof internalName))
            return MatchError;
        char localName[StiLocalNameBytes];
        StiLocalNameToAnsi(info[i].pszLocalName, localName);

        // Accepted names are asked for by index from 0 until the owner answers an empty name, so
        // no count is needed; when a device matches several names, the first one decides.
        for (int n = 0;; ++n) {
            CString accepted = GetAcceptedName(n);
            if (accepted.IsEmpty())
                break;
            if (bOpen) {
                STI_TRACE("szLocalName : %s", localName);
                STI_TRACE("lpszDeviceName : %s", (const char*)accepted);
            }
            if (!StiAcceptedNameMatches(accepted, localName))
                continue;
            if (!bOpen)
                return MatchFound;
            STI_TRACE("m_pSti->CreateDevice calling...");
            CStiDeviceProxy* pProxy = NULL;
            // CreateDevice wants a writable name.
            WCHAR szInternal[STI_MAX_INTERNAL_NAME_LENGTH];
            memcpy(szInternal, info[i].szDeviceInternalName, sizeof szInternal);
            // A device is kept only when CreateDevice succeeds and hands out a proxy; otherwise
            // m_pDevice stays null and the walk goes on to the next device.
            if (SUCCEEDED(m_pSti->CreateDevice(szInternal, &pProxy)) && pProxy) {
                m_pDevice = pProxy;
                SetDeviceName(accepted);
            }
            break;  // a device is tried once, whichever name matched
        }
        // Both callers return early when m_pDevice is set, so it is null on entry, and being set
        // here means this device was opened.
        if (m_pDevice)
            return MatchFound;
    }
    return MatchNone;
}

int CSTIIF::FailLoad(void* pList)
{
    // The list from GetDeviceList is freed even when that call reported failure; null is accepted
    // on the paths where the list was already freed.
    if (pList)
        LocalFree(pList);
    CSTIIF::UnloadDevice();
    return 0;
}

int CSTIIF::LoadDevice()
{
    STI_TRACE("CSTIIF::LoadDevice start");
    if (!CSTIIF::Load())
        return 0;
    // An opened device is reused, with no second list walk and no second lock.
    if (m_pDevice)
        return 1;
    if (!m_pSti)
        return FailLoad(NULL);

    STI_TRACE("Calling m_pSti->GetDeviceList...");
    DWORD dwCount = 0;
    LPVOID pList = NULL;
    if (m_pSti->GetDeviceList(&dwCount, &pList) != S_OK)
        return FailLoad(pList);
    STI_TRACE("m_pSti->GetDeviceList successfully end.");
    if (dwCount == 0 || !pList)
        return FailLoad(pList);
    STI_TRACE("dwStiTotal:%d", (int)dwCount);

    if (FindDevice(pList, dwCount, true) == MatchError)
        return FailLoad(pList);
    STI_TRACE("Load device loop end.");
    // Once FindDevice has returned, the list is no longer needed, whatever it found.
    LocalFree(pList);
    if (!m_pDevice)
        return FailLoad(NULL);

    STI_TRACE("LockDevice calling...");
    // Waits up to m_dwLockTimeOut for the lock; on failure m_bLocked is still FALSE, so
    // UnloadDevice releases the proxy without unlocking.
    if (m_pDevice->LockDevice(m_dwLockTimeOut) != S_OK)
        return FailLoad(NULL);
    STI_TRACE("LockDevice successfully end.");
    m_bLocked = TRUE;

    STI_TRACE("m_pDevice->GetInterfaceType calling...");
    DWORD dwType = 0;
    // A failed query falls back to type 2, and m_bUsb is then decided by the same comparison with
    // InterfaceTypeUsb as any other answer.
    if (FAILED(m_pDevice->GetInterfaceType(&dwType)))
        dwType = 2;
    m_bUsb = dwType == InterfaceTypeUsb;
    if (m_bUsb) {
        STI_TRACE("m_pDevice->SetUsbCommandSequence calling...");
        // If this fails, the device is unloaded although it is already locked; UnloadDevice
        // unlocks it because m_bLocked is TRUE.
        if (m_pDevice->SetUsbCommandSequence(1) != S_OK)
            return FailLoad(NULL);
    }
    STI_TRACE("scanner load trial end.");
    STI_TRACE("CSTIIF::LoadDevice end");
    return 1;
}

void CSTIIF::UnloadDevice()
{
    if (m_pDevice) {
        // Only a lock that LoadDevice actually took is released; both flags are cleared so that
        // IsLocked and IsUsb read FALSE after unloading.
        if (m_bLocked)
            m_pDevice->UnLockDevice();
        m_bLocked = FALSE;
        m_bUsb = FALSE;
        m_pDevice->Release();
        m_pDevice = NULL;
    }
    // The instance goes too, so the next Load acquires it afresh.
    CSTIIF::ReleaseSti();
}

int CSTIIF::IsDevicePresent()
{
    if (!CSTIIF::Load())
        return 0;
    if (m_pDevice)
        return 1;
    if (!m_pSti) {
        CSTIIF::UnloadDevice();
        return 0;
    }
    DWORD dwCount = 0;
    LPVOID pList = NULL;
    if (m_pSti->GetDeviceList(&dwCount, &pList) != S_OK || dwCount == 0 || !pList)
        return FailLoad(pList);
    MatchResult result = FindDevice(pList, dwCount, false);
    LocalFree(pList);
    if (result == MatchError) {
        CSTIIF::UnloadDevice();
        return 0;
    }
    // With MatchNone or MatchFound the instance stays held, and nothing is opened either way.
    return result == MatchFound ? 1 : 0;
}

CStiDeviceProxy* CSTIIF::RequireDevice(const char* pszOperation)
{
    if (!m_pDevice) {
        // The error is thrown by pointer and the catcher takes ownership, as the scanner's
        // dispatchers do with CCmdErrorPtr; the operation name goes into its detail.
        CCmdError* pError = new CCmdError("No scanner is loaded on the still-image interface.");
        pError->SetDetail(pszOperation);
        throw pError;
    }
    return m_pDevice;
}

void CSTIIF::CheckBlock(const CMsgBuffer& block)
{
    // The proxy refuses such a block without asking for sense: an error
    // built from the sense block would show a stale device error.
    if (block.GetSize() < 1 || (size_t)block.GetSize() > PassThroughMaxCdb)
        throw new CCmdError("Invalid command block length.");
}

void CSTIIF::ThrowDeviceError(const BYTE* pSense)
{
    throw new CCmdError(pSense, CCmdError::SenseDataSize);
}

// Each call reads its sense into a block of its own: a command failing on
// another thread at the same time cannot lend it a foreign sense.
void CSTIIF::ReadRaw(const CMsgBuffer& block, void* pBuffer, DWORD nLength)
{
    CStiDeviceProxy* pDevice = RequireDevice("ReadRaw");
    CheckBlock(block);
    // The block is zeroed, so an error built after a failure that wrote no sense still comes from
    // known bytes.
    BYTE sense[CStiDeviceProxy::SenseBlockSize] = {};
    // Only a negative result counts as failure; zero or a positive result returns normally.
    if (pDevice->ExecDataIn(block.GetData(), (UINT)block.GetSize(), static_cast<BYTE*>(pBuffer), nLength, sense) < 0)
        ThrowDeviceError(sense);
}

void CSTIIF::WriteRaw(const CMsgBuffer& block, const void* pBuffer, DWORD nLength)
{
    CStiDeviceProxy* pDevice = RequireDevice("WriteRaw");
    CheckBlock(block);
    BYTE sense[CStiDeviceProxy::SenseBlockSize] = {};
    if (pDevice->ExecDataOut(block.GetData(), (UINT)block.GetSize(), static_cast<const BYTE*>(pBuffer), nLength,
                             sense) < 0)
        ThrowDeviceError(sense);
}

void CSTIIF::ExecNoData(const CMsgBuffer& block)
{
    CStiDeviceProxy* pDevice = RequireDevice("ExecNoData");
    CheckBlock(block);
    BYTE sense[CStiDeviceProxy::SenseBlockSize] = {};
    if (pDevice->ExecNoData(block.GetData(), (UINT)block.GetSize(), sense) < 0)
        ThrowDeviceError(sense);
}

DWORD CSTIIF::GetDeviceStatus()
{
    CStiDeviceProxy* pDevice = RequireDevice("GetDeviceStatus");
    DWORD dwStatus = 0;
    // Any result other than S_OK, including other success codes, gives 0.
    if (pDevice->GetDeviceStatus(&dwStatus) != S_OK)
        return 0;
    return dwStatus;
}
