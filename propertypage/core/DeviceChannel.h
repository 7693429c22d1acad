#pragma once
// ZdkCPL's own executor of command blocks over escape 1 of the opened
// still-image device, on the caller's thread, and the device operations
// built directly on it. A failed block raises ChannelFailure with the
// sense of its one REQUEST SENSE.
#include "CommandWithSense.h"

#include <windows.h>
#include <sti.h>

// A block the device refused, or one that could not be sent; the sense is
// that block's own (not read when the device did not answer it).
struct ChannelFailure {
    CommandSense sense;
};
const DWORD DeviceLockTimeout = 60000;

// Holds the device locked (60000 ms to get it); unlocks on every way out.
// One owner at a time: a copy would unlock twice, and a lock moved away
// leaves nothing behind to unlock.
struct DeviceLock {
    IStiDevice* pDevice;
    HRESULT hrLock;
    explicit DeviceLock(IStiDevice* p) : pDevice(p), hrLock(p->LockDevice(DeviceLockTimeout)) {}
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;
    DeviceLock(DeviceLock&& other) noexcept : pDevice(other.pDevice), hrLock(other.hrLock) { other.pDevice = NULL; }
    DeviceLock& operator=(DeviceLock&& other) noexcept
    {
        if (this != &other) {
            Release();
            pDevice = other.pDevice;
            hrLock = other.hrLock;
            other.pDevice = NULL;
        }
        return *this;
    }
    bool Locked() const { return SUCCEEDED(hrLock); }
    // Whether the unlock succeeded; once.
    BOOL Unlock()
    {
        if (!pDevice)
            return FALSE;
        IStiDevice* p = pDevice;
        pDevice = NULL;
        return SUCCEEDED(p->UnLockDevice());
    }
    ~DeviceLock() { Release(); }

private:
    void Release()
    {
        if (pDevice && Locked())
            pDevice->UnLockDevice();
        pDevice = NULL;
    }
};

const DWORD SleepValueFallback = 10000;
// WriteDeviceSettings: leave this field as the device has it.
const DWORD KeepDeviceValue = 0xFFFFFFFF;

enum { DirNone = 0, DirIn = 1, DirOut = 2 };

// The device the page opened; null when none is.
IStiDevice* GetOpenDevice();
void SetOpenDevice(IStiDevice* pDevice);

void SendCdb(IStiDevice* pDevice, const BYTE* pCdb, DWORD dwCdbLength, void* pData, DWORD dwDataLength,
             int nDirection);
BOOL ProbeInquiry(IStiDevice* pDevice);
HRESULT ReadFirmwareRevision(IStiDevice* pDevice, char szRevision[5]);
BOOL IsRevisionAtLeast(IStiDevice* pDevice);
// 10000 when the value cannot be read; *pbRead (optional) tells which.
DWORD ReadPreservedSetting(IStiDevice* pDevice, BOOL* pbRead = NULL);
// dwLength 0 and KeepDeviceValue leave a field as read.
HRESULT WriteDeviceSettings(DWORD dwLength, DWORD dwSleepValue, DWORD dwAutoOff);

// Whole-page reads and writes of data type 0x8C (not locked by themselves).
void ReadServicePage(IStiDevice* pDevice, BYTE qualifier, BYTE page[128]);
void WriteServicePage(IStiDevice* pDevice, BYTE qualifier, BYTE page[128]);
// Settings and counters are changed by read, patch, write of the whole
// page, so that fields this program does not know come back as they were.
template <class Patch>
void UpdateServicePage(IStiDevice* pDevice, BYTE qualifier, Patch patch)
{
    BYTE page[128];
    ReadServicePage(pDevice, qualifier, page);
    patch(page);
    WriteServicePage(pDevice, qualifier, page);
}
void TestUnitReady(IStiDevice* pDevice);
// TEST UNIT READY whose failure is of no interest.
void TestUnitReadyQuiet(IStiDevice* pDevice);
