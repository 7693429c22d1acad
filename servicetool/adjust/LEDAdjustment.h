#pragma once
// The LED adjustment: drive levels that bring every LED channel of both
// sides to a target derived from the sensor's saturation level.
#include <windows.h>

// One side of the LED search.
struct LEDSearchSide {
    int value = 0;   // drive level applied for the next read
    int step = 64;
    BOOL done = FALSE;
};

// Next drive level from the side's net level (maximum minus dark level):
// the first pass scales the start level, later passes step towards the
// target until it is within nRange percent.
void LEDSearchFirst(LEDSearchSide& side, int nStart, int nTarget, int nMax, int nDark);
void LEDSearchNext(LEDSearchSide& side, int nNet, int nTarget, int nRange);

// Targets of the six channels from the saturation levels, by mode code
// (5 colour, 2 gray; any other gives the image type).
struct LEDTargets {
    int front[6];
    int back[6];
};
LEDTargets MakeLEDTargets(int nModeCode, int nImageType, int nSatFront, int nSatBack, int nRateFront, int nRateBack);
