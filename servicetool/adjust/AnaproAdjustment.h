#pragma once
// The analog front end adjustment: offsets that put the dark level into a
// window and gains that bring the lit level to a target.
#include <windows.h>

// The offset for a dark level outside [nMin, nMax] (negative: none
// reaches the window), capped at 255.
int OffsetForLevel(int nLevel, int nGain, int nMin);
// One gain search step on the 335 scale towards nTarget, capped at nHigh.
INT64 NextGain(INT64 nGain, int nLevel, int nTarget, int nHigh);
