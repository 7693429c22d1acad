/*
 * Converts and formats registration and scaling values without state; each conversion multiplies
 * in long long before it divides.
 */
#include "RegistText.h"

#include <cstdio>

int RegistUnitsToMicrometres(int nUnits)
{
    // Example: 100 units gives 2540000 / 600 = 4233 micrometres, shown as 4200.
    const long long um = (long long)nUnits * 25400 / 600;
    return (int)(um / 100 * 100);
}

int RegistMicrometresToUnits(int nMicrometres)
{
    return (int)((long long)nMicrometres * 600 / 25400);
}

int RegistUnitsToSend(int nMicrometres)
{
    // Example: 4200 is sent as 4250 * 600 / 25400 = 100 units, which reads back as 4200. Without
    // the offset it would be sent as 99 units, which reads back as 4100.
    if (nMicrometres > 0)
        nMicrometres += 50;
    else if (nMicrometres < 0)
        nMicrometres -= 50;
    return RegistMicrometresToUnits(nMicrometres);
}

CString FormatRegistMillimetres(int nMicrometres)
{
    char text[32];
    snprintf(text, sizeof text, "%2.1f", nMicrometres / 1000.0);
    return CString(text);
}

int StepRegistMicrometres(int nMicrometres, bool bUp)
{
    if (bUp)
        return nMicrometres < 5000 ? nMicrometres + 100 : nMicrometres;
    return nMicrometres >= -4999 ? nMicrometres - 100 : nMicrometres;
}

CString FormatScalingPercent(int nWord)
{
    char text[32];
    snprintf(text, sizeof text, "%.1f percent", nWord * 100.0 / 32768);
    return CString(text);
}
