#pragma once
// The scaling adjustment of the settings page: a 16-bit word where 32768 is
// 100 %, shown to the user as a percentage off 100 between -3 and 3.
#include <windows.h>

const float AdjustmentLimit = 3.0f;

float AdjustmentWordToPercent(WORD w);
WORD PercentToAdjustmentWord(double percent);
// "%.1f" with the point replaced by the user's decimal separator.
void FormatAdjustment(float percent, WCHAR decimalSeparator, WCHAR* pszOut, int cchOut);
// The text with the user's separator turned back into a point; false when
// it is not a number.
bool ParseAdjustment(const WCHAR* pszText, WCHAR decimalSeparator, double* pPercent);
WCHAR UserDecimalSeparator();
