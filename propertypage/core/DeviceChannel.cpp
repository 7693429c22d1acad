#include "DeviceChannel.h"

#include "DevicePages.h"
#include "PassThrough.h"
#include "PassThroughForm.h"
#include "StiEscape.h"

#include <stdlib.h>
#include <string.h>

namespace {

IStiDevice* g_pOpenDevice = NULL;
// Set while our own REQUEST SENSE runs: its failure is not followed by another.
bool g_bInRequestSense = false;


DWORD EscapePacked(IStiDevice* pDevice, const BYTE* pCdb, DWORD dwCdbLength, void* pData, DWORD dwDataLength,
                   int nDirection)
{
    uint32_t status = 0;
    if (!EscapePackedBlock(pDevice, pCdb, dwCdbLength, pData, dwDataLength, (uint32_t)nDirection, &status))
        throw ChannelFailure;
    return status;
}

#ifndef _WIN64
DWORD EscapeByReference(IStiDevice* pDevice, const BYTE* pCdb, DWORD dwCdbLength, void* pData,
                        DWORD dwDataLength, int nDirection)
{
    PassThroughStatus status;
    memset(&status, 0, sizeof status);
    PassThroughRequestByRef request;
    memset(&request, 0, sizeof request);
    request.dwMode = (uint32_t)nDirection;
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
    if (!pDevice || dwCdbLength > PassThroughMaxCdb || (dwDataLength > 0 && !pData && nDirection != DirNone))
        throw ChannelFailure;
    DWORD dwStatus;
#ifdef _WIN64
    dwStatus = EscapePacked(pDevice, pCdb, dwCdbLength, pData, dwDataLength, nDirection);
#else
    if (PassThroughUsePackedForm())
        dwStatus = EscapePacked(pDevice, pCdb, dwCdbLength, pData, dwDataLength, nDirection);
    else
        dwStatus = EscapeByReference(pDevice, pCdb, dwCdbLength, pData, dwDataLength, nDirection);
#endif
    if (dwStatus == PassThroughStatusGood || g_bInRequestSense)
        return;
    g_bInRequestSense = true;
    try {
        BYTE sense[TxCdb::RequestSenseLength];
        SendCdb(pDevice, TxCdb::RequestSense, sizeof TxCdb::RequestSense, sense, sizeof sense, DirIn);
    } catch (...) {
        g_bInRequestSense = false;
        throw;
    }
    g_bInRequestSense = false;
    throw ChannelFailure;
}

void TestUnitReadyQuiet(IStiDevice* pDevice)
{
    try {
        TestUnitReady(pDevice);
    } catch (int) {
    }
}

void TestUnitReady(IStiDevice* pDevice)
{
    SendCdb(pDevice, TxCdb::TestUnitReady, sizeof TxCdb::TestUnitReady, NULL, 0, DirNone);
}

static void Inquiry(IStiDevice* pDevice, BYTE data[InquiryData::Size])
{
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

BOOL ProbeInquiry(IStiDevice* pDevice)
{
    DeviceLock lock(pDevice);
    if (!lock.Locked())
        return FALSE;
    try {
        TestUnitReady(pDevice);
        BYTE data[InquiryData::Size];
        Inquiry(pDevice, data);
    } catch (int) {
    }
    return lock.Unlock();
}

HRESULT ReadFirmwareRevision(IStiDevice* pDevice, char szRevision[5])
{
    try {
        BYTE data[InquiryData::Size];
        Inquiry(pDevice, data);
        memcpy(szRevision, data + InquiryData::Revision, InquiryData::RevisionLength);
        szRevision[InquiryData::RevisionLength] = '\0';
        return 0;
    } catch (int) {
        return E_FAIL;
    }
}

BOOL IsRevisionAtLeast(IStiDevice* pDevice)
{
    char rev[5];
    if (ReadFirmwareRevision(pDevice, rev) != 0)
        return FALSE;
    return memcmp(rev, "0.01", 4) >= 0;
}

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
    } catch (int) {
    }
    lock.Unlock();
    return dwValue;
}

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
    } catch (int) {
        hr = E_FAIL;
    }
    lock.Unlock();
    return hr;
}
