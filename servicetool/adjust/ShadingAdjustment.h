#pragma once
// The shading capture: level checks of the black and white reference lines
// and the white coefficients the shading correction multiplies by.
#include "SumBuf.h"

#include <windows.h>

struct ShadingLimits {
    BOOL bCheckBlack = TRUE;
    UINT nBlackMin = 1;
    UINT nBlackMax = 8190;
    BOOL bCheckWhite = TRUE;
    UINT nWhiteMin = 100;
    UINT nWhiteMax = 8190;
    int nIgnoreFront = 0;  // leading pixels of the front side never compared
    int nIgnoreBack = 0;
};

// The limits of the profile ("Scanner" section); a negative ignore count is 0.
ShadingLimits ReadShadingLimits();

// The untranslated error text of the first part of the black line outside
// its limits, else null.
const char* CheckBlackLevels(const CSumBuf& black, BYTE bySensorMode, BOOL bColour, const ShadingLimits& limits);
// The planes of a white line: three in colour, the even and odd pixels in
// gray with sensor mode 32, else the whole line in plane 0.
void SplitWhitePlanes(const CSumBuf& white, BYTE bySensorMode, BOOL bColour, CSumBuf planes[3]);
// The untranslated error text of the first plane (of nPlanes) outside the
// white limits, else null.
const char* CheckWhiteLevels(const CSumBuf planes[3], int nPlanes, BYTE bySensorMode, const ShadingLimits& limits);
// Every non-zero value v := (the low 24 bits of target x 256) / v.
void MakeWhiteCoefficients(CSumBuf& white, UINT nTarget);
