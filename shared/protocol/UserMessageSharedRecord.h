#pragma once
// UserMessageSharedRecord: the layout of the 96 bytes that a plug-in's
// service side and its user-side process share through the pagefile-backed
// mapping "Global\<product> Shared Memory for UserMessage", and that the
// emulator's record tool pokes as the other side would. No lock guards the
// record: each field is one aligned 32- or 64-bit value, read and written
// whole.
#include <stddef.h>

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
