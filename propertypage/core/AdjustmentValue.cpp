/*
 * Converts the scaling adjustment between its device word and a percentage clamped to
 * ±AdjustmentLimit. It also converts between that percentage and text written with the user's
 * decimal separator.
 */
#include "AdjustmentValue.h"

#include <math.h>
#include <stdio.h>
#include <wchar.h>

namespace {
double Limit(double v)
{
    if (v < -AdjustmentLimit)
        return -AdjustmentLimit;
    if (v > AdjustmentLimit)
        return AdjustmentLimit;
    return v;
}
}  // namespace

float AdjustmentWordToPercent(WORD w)
{
    float percent = (float)w * 100.0f / 32768.0f - 100.0f;
    return (float)Limit(percent);
}

WORD PercentToAdjustmentWord(double percent)
{
    // Example: 3.0 gives floor(103 × 32768 / 100) = floor(33751.04) = 33751, and reading 33751
    // back gives 2.99988, shown as 3.0. Input beyond the limit is clamped before encoding.
    return (WORD)((unsigned long)floor((Limit(percent) + 100.0) * 32768.0 / 100.0) & 0xFFFF);
}

void FormatAdjustment(float percent, WCHAR decimalSeparator, WCHAR* pszOut, int cchOut)
{
    if (!pszOut || cchOut <= 0)
        return;
    swprintf(pszOut, (size_t)cchOut, L"%.1f", (double)percent);
    for (WCHAR* p = pszOut; *p; ++p)
        if (*p == L'.')
            *p = decimalSeparator;
}

bool ParseAdjustment(const WCHAR* pszText, WCHAR decimalSeparator, double* pPercent)
{
    WCHAR text[64];
    lstrcpynW(text, pszText ? pszText : L"", 64);
    for (WCHAR* p = text; *p; ++p)
        if (*p == decimalSeparator)
            *p = L'.';
    WCHAR* end = nullptr;
    double v = wcstod(text, &end);
    // Fails when no number starts the text; spaces may follow the number, anything else after it
    // fails.
    if (end == text)
        return false;
    while (*end == L' ')
        ++end;
    if (*end)
        return false;
    *pPercent = v;
    return true;
}

WCHAR UserDecimalSeparator()
{
    WCHAR sep[4] = L".";
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, sep, 4) <= 0 || !sep[0])
        return L'.';
    return sep[0];
}
