#pragma once
// Units of the registration and scaling dialogs. The registration values
// are kept in 1/600 inch; the manual dialog shows them in millimetres with
// steps of 100 micrometres. All conversions truncate toward zero.
#include "CString.h"

// Micrometres of a device value, truncated to a multiple of 100.
int RegistUnitsToMicrometres(int nUnits);
int RegistMicrometresToUnits(int nMicrometres);
// The device value "&Set" sends for a shown value: moved 50 micrometres
// away from zero first, so a shown value reads back as itself.
int RegistUnitsToSend(int nMicrometres);
// "%2.1f" millimetres.
CString FormatRegistMillimetres(int nMicrometres);
// One spin step: +100 below 5000, -100 from -4999 up; otherwise unchanged.
int StepRegistMicrometres(int nMicrometres, bool bUp);
// "%.1f percent" of the scaling word (0x8000 is 100 %).
CString FormatScalingPercent(int nWord);
