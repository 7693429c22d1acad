#pragma once
// This plug-in's side of the record it shares with its other side (layout
// in UserMessageSharedRecord.h): each access maps the view for that one
// field.
#include "SvcText.h"
#include "UserMessageSharedRecord.h"

#include <stdint.h>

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
