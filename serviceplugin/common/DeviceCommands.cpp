/*
 * Sends the plug-ins' device commands and turns their results into values in the shared record.
 * SendCdb checks the device and the direction, runs the block through SendCommandWithSense with
 * SendPackedBlock as the transport, and throws DeviceFailure on anything but good status; the
 * public operations catch it and give up quietly. PublishCounters reads the counter page and hands
 * the derived counts to the record, ReadProductId fetches INQUIRY data, and InitWarnThresholds
 * sets default thresholds and then overrides them from the device's registry key. SVC_ZDK selects
 * ZDKSVC's behavior at build time.
 */
#include "DeviceCommands.h"
#include "RegKeyHandle.h"
#include "SharedRecord.h"
#include "SvcSettings.h"

#include "CommandBlocks.h"
#include "CommandWithSense.h"
#include "DevicePages.h"
#include "StiEscape.h"

#include <string.h>

namespace {

const int64_t kMostCount = 0x7FFFFFFF;

int32_t ClampCount(int64_t n)
{
    // Example: a total of 1000, a base of 1200 and no card count give -200, which is stored as 0.
    // Any difference above 2147483647 is stored as 2147483647.
    return (int32_t)(n < 0 ? 0 : (n > kMostCount ? kMostCount : n));
}

bool UsesCardCount()
{
#ifdef SVC_ZDK
    return true;
#else
    return ReadIniInt(_T("BizCardSlot"), 0) != 0;
#endif
}

// A REG_DWORD of 1 or more from the device's "DeviceData" key.
bool ReadDeviceDataCount(HKEY hDeviceKey, const TCHAR* value, int32_t* count)
{
    CRegKeyHandle hData;
    if (!hDeviceKey || hData.Open(hDeviceKey, _T("DeviceData"), KEY_READ) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, data = 0, cb = sizeof data;
    const bool ok = RegQueryValueEx(hData, value, NULL, &type, reinterpret_cast<BYTE*>(&data), &cb) ==
                        ERROR_SUCCESS &&
                    type == REG_DWORD && cb == sizeof data && (int32_t)data >= 1;
    if (ok)
        *count = (int32_t)data;
    return ok;
}

// The executor's transport: escape 1, always the packed records.
bool SendPackedBlock(void* pContext, const BYTE* pCdb, DWORD dwCdbLength, void* pData, DWORD dwDataLength,
                     int nMode, uint32_t* pStatus)
{
    return EscapePackedBlock(static_cast<IStiDevice*>(pContext), pCdb, dwCdbLength, pData, dwDataLength,
                             (uint32_t)nMode, pStatus);
}

}  // namespace

void SendCdb(IStiDevice* pDevice, const BYTE* pCdb, DWORD dwCdbLength, void* pData, DWORD dwDataLength, int nMode)
{
    // A null device or an unknown direction throws before anything is sent. A no-data command
    // passes a length of 0 whatever length was given.
    if (!pDevice || nMode < CdbNoData || nMode > CdbDataOut ||
        SendCommandWithSense(SendPackedBlock, pDevice, pCdb, dwCdbLength, pData,
                             nMode == CdbNoData ? 0 : dwDataLength, nMode, NULL) != CommandGood)
        throw DeviceFailure(pCdb && dwCdbLength ? pCdb[0] : 0);
}

void TestUnitReady(IStiDevice* pDevice)
{
    try {
        SendCdb(pDevice, TxCdb::TestUnitReady, sizeof TxCdb::TestUnitReady, NULL, 0, CdbNoData);
    } catch (const DeviceFailure&) {
    }
}

PublishedCounts ComputePublishedCounts(const BYTE* page, bool withCardCount)
{
    const int64_t total = DevicePage::GetDword(page, CounterPage::TotalCount);
    const int64_t card = withCardCount ? (int64_t)DevicePage::GetDword(page, CounterPage::CardCount) : 0;
    PublishedCounts c;
    c.rollerCount = ClampCount(total - DevicePage::GetDword(page, CounterPage::RollerBase) - card);
    // The value goes through int32_t, so a reset time of 0xFFFFFFFF is published as -1.
    c.rollerResetTime = (int32_t)DevicePage::GetDword(page, CounterPage::RollerResetTime);
    c.padCount = ClampCount(total - DevicePage::GetDword(page, CounterPage::PadBase) - card);
    c.padResetTime = (int32_t)DevicePage::GetDword(page, CounterPage::PadResetTime);
    return c;
}

void PublishCounters(IStiDevice* pDevice)
{
    BYTE page[CounterPage::Size] = {};
    try {
        TestUnitReady(pDevice);
        BYTE cdb[DevicePage::Transfer10::Size];
        DevicePage::Transfer10::Build(cdb, DevicePage::Transfer10::OpRead, CounterPage::DataType,
                                      CounterPage::Qualifier, CounterPage::Size);
        SendCdb(pDevice, cdb, sizeof cdb, page, sizeof page, CdbDataIn);
    } catch (const DeviceFailure&) {
        return;
    }
    const PublishedCounts c = ComputePublishedCounts(page, UsesCardCount());
    SetRollerCount(c.rollerCount);
    SetRollerResetTime(c.rollerResetTime);
    // Each part's fresh flag is set only after its count and its reset time.
    SetRollerFresh(1);
    SetPadCount(c.padCount);
    SetPadResetTime(c.padResetTime);
    SetPadFresh(1);
}

int ReadProductId(IStiDevice* pDevice, char id[17])
{
    memset(id, 0, 17);
    BYTE inquiry[InquiryData::Size] = {};
    try {
        SendCdb(pDevice, TxCdb::Inquiry, sizeof TxCdb::Inquiry, inquiry, sizeof inquiry, CdbDataIn);
    } catch (const DeviceFailure&) {
        return 0;
    }
    memcpy(id, inquiry + InquiryData::Product, InquiryData::ProductLength);
    // Trims backwards over spaces and NULs as far as the last other character: "ABC" followed by
    // blanks leaves "ABC", and an all-blank field leaves an empty text.
    for (int i = (int)InquiryData::ProductLength - 1; i >= 0 && (id[i] == ' ' || id[i] == 0); --i)
        id[i] = 0;
    return 1;
}

void ReadRollerWarnCount(HKEY hDeviceKey)
{
    int32_t count = 0;
    if (ReadDeviceDataCount(hDeviceKey, _T("RollerWarnCount"), &count))
        SetRollerThreshold(count);
}

void ReadPadWarnCount(HKEY hDeviceKey)
{
    int32_t count = 0;
    if (ReadDeviceDataCount(hDeviceKey, _T("PadWarnCount"), &count))
        SetPadThreshold(count);
}

void InitWarnThresholds(HKEY hDeviceKey)
{
    SetRollerThreshold(DefaultRollerThreshold());
    ReadRollerWarnCount(hDeviceKey);
#ifndef SVC_ZDK
    // In TXSvc the pad threshold is set only when the ini value PadSupported is nonzero; otherwise
    // it keeps whatever the record already held.
    if (ReadIniInt(_T("PadSupported"), 0) == 0)
        return;
#endif
    SetPadThreshold(DefaultPadThreshold());
    ReadPadWarnCount(hDeviceKey);
}
