#pragma once
// ledAdjustment.txt in the temporary folder: the gains, offsets and LED
// levels of the scan-setting block as text, a key line followed by a value
// line in decimal for each of 18 members. A reader takes the keys it knows
// in any order and number; the rest of the block stays.
#include "CString.h"
#include "Setting.h"

#include <string>

// Keys in the order written.
enum { LedAdjustmentItemCount = 18 };
const char* LedAdjustmentKey(int nIndex);

// The whole text, lines ending in "\n".
std::string FormatLedAdjustmentText(const tagSETTING& setting);
// Each key line and the line after it: the value (C decimal conversion,
// cut to the member's width) goes into the key's member; unknown keys are
// skipped with their value line, a missing value line reads as 0. Answers
// the number of members stored.
int ApplyLedAdjustmentText(tagSETTING& setting, const std::string& text);

// %TEMP%\ledAdjustment.txt
CString LedAdjustmentPath();
// Writes the text in text mode (CR LF on disk); FALSE when the file cannot
// be created or written.
BOOL SaveLedAdjustmentFile(const char* pszPath, const tagSETTING& setting);
// Reads the file in text mode into the block; FALSE (block untouched) when
// it cannot be opened.
BOOL ReadLedAdjustmentFile(const char* pszPath, tagSETTING& setting);
