#pragma once
// UserMessageSharedRecord: the 96 bytes that the service side and the
// user-side process share through the pagefile-backed mapping
// "Global\<product> Shared Memory for UserMessage". No lock guards the
// record: each field is one aligned 32- or 64-bit value, read and written
// whole, each access mapping the view for that one field.
#include "SvcText.h"

#include <stddef.h>
#include <stdint.h>

namespace UserMessageSharedRecord {
const size_t Size = 96;
const size_t DeviceSeen = 4;        // i32
const size_t RollerFresh = 12;      // i32
const size_t RollerCount = 16;      // i32
const size_t RollerThreshold = 20;  // i32
const size_t RollerResetTime = 24;  // i64
const size_t PadFresh = 32;         // i32
const size_t PadCount = 36;         // i32
const size_t PadThreshold = 40;     // i32
const size_t PadResetTime = 48;     // i64
const size_t ShutdownRequest = 56;  // i32
const size_t ProductId = 60;        // 16 characters and a zero
const size_t ProductIdLength = 16;
}  // namespace UserMessageSharedRecord

tstring SharedRecordName();

// Opens the record, or creates it when the other side has not; keeps the
// handle. True when this process holds one.
bool CreateSharedRecord();
void CloseSharedRecord();

// A setter without a record does nothing; a getter answers its fallback:
// the thresholds TXSvc's ini values (100000 and 10000 in ZDKSVC), the
// product id the text last read in this process, every other field 0.
int32_t GetDeviceSeen();
void SetDeviceSeen(int32_t value);
int32_t GetRollerFresh();
void SetRollerFresh(int32_t value);
int32_t GetRollerCount();
void SetRollerCount(int32_t value);
// A stored threshold below 1 is not used: the fallback answers instead.
int32_t GetRollerThreshold();
void SetRollerThreshold(int32_t value);
int64_t GetRollerResetTime();
void SetRollerResetTime(int64_t value);
int32_t GetPadFresh();
void SetPadFresh(int32_t value);
int32_t GetPadCount();
void SetPadCount(int32_t value);
int32_t GetPadThreshold();
void SetPadThreshold(int32_t value);
int64_t GetPadResetTime();
void SetPadResetTime(int64_t value);
int32_t GetShutdownRequest();
void SetShutdownRequest(int32_t value);
// At most 16 characters; copied with its terminating zero.
void GetProductId(char id[UserMessageSharedRecord::ProductIdLength + 1]);
void SetProductId(const char* id);

// The thresholds when none is stored: TXSvc's ini "RollerWarnCount" and
// "PadWarnCount" (defaults 100000 and 10000; values below 1 not used).
int32_t DefaultRollerThreshold();
int32_t DefaultPadThreshold();
