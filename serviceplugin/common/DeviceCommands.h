#pragma once
// The plug-ins' few commands through the host's device object (escape code
// 1, always the packed records) and the publication of the roller and pad
// counts in the shared record. A failed command raises a DeviceFailure
// after one REQUEST SENSE; every operation here catches it.
#include <windows.h>
#include <sti.h>

#include <stdint.h>

// A command block that did not end with good status, or could not be sent.
class DeviceFailure {
public:
    explicit DeviceFailure(BYTE opcode) : m_opcode(opcode) {}
    // The failed block's operation code (0 when there was no block).
    BYTE Opcode() const { return m_opcode; }
    // The number the logs print for every device failure.
    int Code() const { return 4; }

private:
    BYTE m_opcode;
};

enum { CdbNoData = 0, CdbDataIn = 1, CdbDataOut = 2 };

// A null device is a failed command. The automatic REQUEST SENSE belongs
// to the call, so another thread's failure during it still counts.
void SendCdb(IStiDevice* pDevice, const BYTE* pCdb, DWORD dwCdbLength, void* pData, DWORD dwDataLength, int nMode);
// Its failure is of no interest.
void TestUnitReady(IStiDevice* pDevice);

struct PublishedCounts {
    int32_t rollerCount;
    int64_t rollerResetTime;
    int32_t padCount;
    int64_t padResetTime;
};
// Counts from a 128-byte CounterPage: total - base - card count in 64 bits,
// clamped to 0..2^31-1; the 32-bit reset times widened with their sign.
PublishedCounts ComputePublishedCounts(const BYTE* counterPage, bool withCardCount);

// TEST UNIT READY, READ(10) of the counter page, then the record's roller
// count, reset time and fresh flag and the same for the pad. The card count
// is subtracted always in ZDKSVC, in TXSvc with ini "BizCardSlot".
void PublishCounters(IStiDevice* pDevice);

// INQUIRY's product identification without its trailing blanks; 1, or 0
// with an empty text when the command fails.
int ReadProductId(IStiDevice* pDevice, char id[17]);

// Thresholds into the record: TXSvc's ini "RollerWarnCount" and, with
// "PadSupported", "PadWarnCount"; ZDKSVC 100000 and 10000. Then the
// overrides of the device's "DeviceData" key.
void InitWarnThresholds(HKEY hDeviceKey);
void ReadRollerWarnCount(HKEY hDeviceKey);
void ReadPadWarnCount(HKEY hDeviceKey);
