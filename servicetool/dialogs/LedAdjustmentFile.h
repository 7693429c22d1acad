#pragma once
// ledAdjustment.txt in the temporary folder: the gains, offsets and LED
// levels of the scan-setting block as text, a key line followed by a value
// line in decimal for each of 18 members. A reader takes the keys in any
// order; other keys are passed over. A text must set at least one member,
// each key at most once, each with a value its member can hold.
#include "CString.h"
#include "Setting.h"

#include <string>

// Keys in the order written.
enum { LedAdjustmentItemCount = 18 };
// What a member may hold: the gain and offset registers are bytes, the LED
// drive levels 13 bits.
enum { RegisterMax = 255, LedLevelMax = 8191 };

// Why a text may not be applied.
struct LedAdjustmentFault {
    int nLine = 0;      // 1-based line at fault; 0 for the text as a whole
    CString strReason;  // what is wrong; empty while nothing is
    bool IsRefused() const { return !strReason.IsEmpty(); }
};
const char* LedAdjustmentKey(int nIndex);

// The whole text, lines ending in "\n".
std::string FormatLedAdjustmentText(const tagSETTING& setting);
// Each key line and the line after it: the value goes into the key's
// member; unknown keys are skipped with their value line. A known key's
// value line is a decimal number (blanks around it allowed) within the
// member's range. The whole text is checked first: a bad or missing value
// line, a key given twice, or a text without any known key refuses it
// (pFault tells why, with the line when there is one) and answers -1 with
// no member changed. Otherwise stores the values given, leaves the other
// members as they were, and answers the number of members stored.
int ApplyLedAdjustmentText(tagSETTING& setting, const std::string& text, LedAdjustmentFault* pFault = nullptr);

// %TEMP%\ledAdjustment.txt
CString LedAdjustmentPath();
// Writes the text in text mode (CR LF on disk); FALSE when the file cannot
// be created or written.
BOOL SaveLedAdjustmentFile(const char* pszPath, const tagSETTING& setting);
// Reads the file in text mode into the block; FALSE (block untouched) when
// it cannot be opened, or when it is refused (pFault names the line).
BOOL ReadLedAdjustmentFile(const char* pszPath, tagSETTING& setting, LedAdjustmentFault* pFault = nullptr);
