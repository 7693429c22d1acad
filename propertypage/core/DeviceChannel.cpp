/*
 * Runs command blocks against the still-image device and builds the page's device operations on
 * them. SendCdb checks its arguments, hands SendBlock to SendCommandWithSense as the transport,
 * and throws ChannelFailure for any result other than CommandGood. The operations that take a
 * DeviceLock themselves swallow that exception, unlock, and report through their return value. The
 * page reads and writes take no lock and leave that to their callers. The device the page opened
 * is kept in one file-scope pointer behind SetOpenDevice and GetOpenDevice.
 */
#include "DeviceChannel.h"

#include "DevicePages.h"
#include "PassThrough.h"
#include "PassThroughForm.h"
#include "StiEscape.h"

#include <stdlib.h>
#include <string.h>

namespace {

IStiDevice* g_pOpenDevice = NULL;

#ifndef _WIN64
// Puts the block, data pointer and status pointer into one request and sends it as escape 1. The
// result is whatever the device wrote into the zeroed status, so a device that writes nothing
// reports 0; Escape's own result is not examined.
DWORD EscapeByReference(IStiDevice* pDevice, const BYTE* pCdb, DWORD dwCdbLength, void* pData,
                        DWORD dwDataLength, int nDirection)
{
    PassThroughStatus status;
    memset(&status, 0, sizeof status);
    PassThroughRequestByRef request;
    memset(&request, 0, sizeof request);
    request.dwMode = (uint32_t)nDirection;
    // At most sizeof request.cdb bytes are copied, while wCdbLength keeps the length given.
    memcpy(request.cdb, pCdb, dwCdbLength < sizeof request.cdb ? dwCdbLength : sizeof request.cdb);
    request.wCdbLength = (uint16_t)dwCdbLength;
    request.dwDataLength = dwDataLength;
    request.pData = pData;
    request.pStatus = &status;
    DWORD dwActual = 0;
    pDevice->Escape(1, &request, 0, NULL, 0, &dwActual);
    return status.dwStatus;
}
#endif

// The executor's transport: escape 1 in the form this build and system use.
bool SendBlock(void* pContext, const BYTE* pCdb, DWORD dwCdbLength, void* pData, DWORD dwDataLength, int nDirection,
               uint32_t* pStatus)
{
    IStiDevice* pDevice = static_cast<IStiDevice*>(pContext);
#ifndef _WIN64
    // Only 32-bit builds can choose the by-reference form; 64-bit builds always send the packed
    // one.
    if (!PassThroughUsePackedForm()) {
        *pStatus = EscapeByReference(pDevice, pCdb, dwCdbLength, pData, dwDataLength, nDirection);
        return true;
    }
#endif
    return EscapePackedBlock(pDevice, pCdb, dwCdbLength, pData, dwDataLength, (uint32_t)nDirection, pStatus);
}

}  // namespace

IStiDevice* GetOpenDevice()
{
    return g_pOpenDevice;
}

void SetOpenDevice(IStiDevice* pDevice)
{
    g_pOpenDevice = pDevice;
}

void SendCdb(IStiDevice* pDevice, const BYTE* pCdb, DWORD dwCdbLength, void* pData, DWORD dwDataLength,
             int nDirection)
{
    // A null device, an over-long block, or a transfer length with no buffer fails before anything
    // is sent.
    if (!pDevice || dwCdbLength > PassThroughMaxCdb || (dwDataLength > 0 && !pData && nDirection != DirNone))
        throw ChannelFailure();
    ChannelFailure failure;
    if (SendCommandWithSense(SendBlock, pDevice, pCdb, dwCdbLength, pData, dwDataLength, nDirection, &failure.sense) !=
        CommandGood)
        throw failure;
}

void TestUnitReadyQuiet(IStiDevice* pDevice)
{
    try {
        TestUnitReady(pDevice);
    } catch (const ChannelFailure&) {
    }
}

void TestUnitReady(IStiDevice* pDevice)
{
    SendCdb(pDevice, TxCdb::TestUnitReady, sizeof TxCdb::TestUnitReady, NULL, 0, DirNone);
}

static void Inquiry(IStiDevice* pDevice, BYTE data[InquiryData::Size])
{
    // Byte 4 of the INQUIRY block is its allocation length, so the device never returns more than
    // the buffer holds.
    static_assert(TxCdb::Inquiry[4] == InquiryData::Size, "INQUIRY block asks for the whole data");
    SendCdb(pDevice, TxCdb::Inquiry, sizeof TxCdb::Inquiry, data, InquiryData::Size, DirIn);
}

void ReadServicePage(IStiDevice* pDevice, BYTE qualifier, BYTE page[128])
{
    BYTE cdb[DevicePage::Transfer10::Size];
    DevicePage::Transfer10::Build(cdb, DevicePage::Transfer10::OpRead, DevicePage::DataTypeService, qualifier, 128);
    SendCdb(pDevice, cdb, sizeof cdb, page, 128, DirIn);
}

void WriteServicePage(IStiDevice* pDevice, BYTE qualifier, BYTE page[128])
{
    BYTE cdb[DevicePage::Transfer10::Size];
    DevicePage::Transfer10::Build(cdb, DevicePage::Transfer10::OpWrite, DevicePage::DataTypeService, qualifier, 128);
    SendCdb(pDevice, cdb, sizeof cdb, page, 128, DirOut);
}

// Failures of the two blocks are ignored; the result says only whether the lock was taken and then
// released.
BOOL ProbeInquiry(IStiDevice* pDevice)
{
    DeviceLock lock(pDevice);
    if (!lock.Locked())
        return FALSE;
    try {
        TestUnitReady(pDevice);
        BYTE data[InquiryData::Size];
        Inquiry(pDevice, data);
    } catch (const ChannelFailure&) {
    }
    return lock.Unlock();
}

// Takes no lock of its own; returns 0 with the revision bytes terminated, or E_FAIL when INQUIRY
// fails.
HRESULT ReadFirmwareRevision(IStiDevice* pDevice, char szRevision[5])
{
    try {
        BYTE data[InquiryData::Size];
        Inquiry(pDevice, data);
        memcpy(szRevision, data + InquiryData::Revision, InquiryData::RevisionLength);
        szRevision[InquiryData::RevisionLength] = '\0';
        return 0;
    } catch (const ChannelFailure&) {
        return E_FAIL;
    }
}

BOOL IsRevisionAtLeast(IStiDevice* pDevice)
{
    char rev[5];
    if (ReadFirmwareRevision(pDevice, rev) != 0)
        return FALSE;
    // A byte-wise comparison: "0.02" and "1.00" pass, "0.00" does not, and a failed INQUIRY counts
    // as older.
    return memcmp(rev, "0.01", 4) >= 0;
}

// *pbRead becomes TRUE only after the page has been read; a failed lock or read returns 10000.
DWORD ReadPreservedSetting(IStiDevice* pDevice, BOOL* pbRead)
{
    if (pbRead)
        *pbRead = FALSE;
    DeviceLock lock(pDevice);
    if (!lock.Locked())
        return SleepValueFallback;
    DWORD dwValue = SleepValueFallback;
    try {
        BYTE page[128];
        ReadServicePage(pDevice, DeviceSettingsPage::Qualifier, page);
        dwValue = DevicePage::GetDword(page, DeviceSettingsPage::SleepTime);
        if (pbRead)
            *pbRead = TRUE;
    } catch (const ChannelFailure&) {
    }
    lock.Unlock();
    return dwValue;
}

// Works on the device from GetOpenDevice. For example, (0, 5000, KeepDeviceValue) rewrites the
// page with only the sleep time changed. A failed lock returns its own HRESULT, and a failed block
// returns E_FAIL.
HRESULT WriteDeviceSettings(DWORD dwLength, DWORD dwSleepValue, DWORD dwAutoOff)
{
    IStiDevice* pDevice = GetOpenDevice();
    if (!pDevice)
        return E_FAIL;
    DeviceLock lock(pDevice);
    if (!lock.Locked())
        return lock.hrLock;
    HRESULT hr = 0;
    try {
        UpdateServicePage(pDevice, DeviceSettingsPage::Qualifier, [&](BYTE* page) {
            if (dwSleepValue != KeepDeviceValue)
                DevicePage::SetDword(page, DeviceSettingsPage::SleepTime, dwSleepValue);
            if (dwLength != 0)
                DevicePage::SetDword(page, DeviceSettingsPage::MaxDocumentLength, dwLength);
            if (dwAutoOff != KeepDeviceValue)
                DevicePage::SetDword(page, DeviceSettingsPage::AutoOffTime, dwAutoOff);
        });
    } catch (const ChannelFailure&) {
        hr = E_FAIL;
    }
    lock.Unlock();
    return hr;
}
