#pragma once
// The still-image transport: finds the scanner among the still-image
// devices by its accepted names, opens and locks it, and executes command
// blocks through the device proxy on the still-image worker. Every failed
// command throws a CCmdError carrying the device's sense data; loading never
// throws.
//
// CSTIIF stays abstract: the scanner object answers GetAcceptedName.
#include "CommandObject.h"
#include "Library.h"

class CStiInstance;
class CStiDeviceProxy;

class CSTIIF : public CCommandObject, public CLibrary {
public:
    // Lock time-out of an opened device.
    enum { LockTimeOutMs = 60000 };

    CSTIIF();
    // Releases the still-image instance, not the device proxy: at process
    // end the worker that would serve the proxy may already be gone.
    ~CSTIIF() override;

    int LoadDevice() override;
    void UnloadDevice() override;
    // With no device loaded these throw a CCmdError with a text.
    void ReadRaw(const CMsgBuffer& block, void* pBuffer, DWORD nLength) override;
    void WriteRaw(const CMsgBuffer& block, const void* pBuffer, DWORD nLength) override;
    void ExecNoData(const CMsgBuffer& block) override;
    int IsDevicePresent() override;
    // 0 when the driver cannot tell.
    DWORD GetDeviceStatus() override;

    // Load, then LoadDevice; 1 when both succeed.
    virtual int ReloadDevice();
    // Acquires the still-image instance when none is held; 0 on failure.
    virtual int Load();
    virtual void ReleaseSti();

    BOOL IsLoaded() const override { return m_pDevice != NULL; }
    BOOL IsLocked() const { return m_bLocked; }
    // How long LoadDevice waits for the lock that another program holds;
    // LockTimeOutMs unless a caller that probes again and again shortens it.
    DWORD GetLockTimeOut() const { return m_dwLockTimeOut; }
    void SetLockTimeOut(DWORD dwMilliseconds) { m_dwLockTimeOut = dwMilliseconds; }
    BOOL IsUsb() const { return m_bUsb; }
    BOOL HoldsInstance() const { return m_pSti != NULL; }

protected:
    CStiInstance* m_pSti;
    CStiDeviceProxy* m_pDevice;
    BOOL m_bLocked;
    BOOL m_bUsb;
    DWORD m_dwLockTimeOut = LockTimeOutMs;

private:
    enum MatchResult { MatchNone, MatchFound, MatchError };
    // Walks the device list: with bOpen, opens the first matching device
    // into m_pDevice (tracing each step); without, only looks.
    MatchResult FindDevice(const void* pList, DWORD dwCount, bool bOpen);
    int FailLoad(void* pList);
    // The loaded device; throws a CCmdError when none is.
    CStiDeviceProxy* RequireDevice(const char* pszOperation);
    void CheckBlock(const CMsgBuffer& block);
    [[noreturn]] void ThrowDeviceError(const BYTE* pSense);
};
