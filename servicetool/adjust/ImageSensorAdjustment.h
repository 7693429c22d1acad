#pragma once
// The quick adjustment of both image sensors from neutral values: offset,
// light, gain, offset, one formula per side. Results stay in the setting.
#include "ScannerEngine.h"

BOOL CmdAdjustImageSensor(CScannerEngine& scanner);
BOOL OffsetAdjustment(CScannerEngine& scanner);
BOOL LightAdjustment(CScannerEngine& scanner);
BOOL GainAdjustment(CScannerEngine& scanner);

// Levels of both sides above the dark line; any output may be null. Mode
// 0: the LED words as they are; 1: gray, 2: colour, both at full light.
// The colour outputs are measured only in colour.
void MeasureLightLevels(CScannerEngine& scanner, int* pFront, int* pBack, int* pFrontRed, int* pFrontGreen,
                        int* pFrontBlue, int* pBackRed, int* pBackGreen, int* pBackBlue, int nMode);

// ---- computations ----
// The offset that moves the dark level to the target, 0..255.
int NewOffsetValue(int nLevel, int nGain, int nOffset, int nTarget);
// The gain that brings the lit level to the target, 0..255.
int NewGainValue(int nLevel, int nGain, int nTarget);
// 75% of the saturation level, at most 2593.
int LightTarget(int nSaturation);
// Default reference powers (red, green, blue) at this X resolution.
void DefaultReferencePowers(int nXResolution, int powers[3]);
// Weights (out of 4096) of red, green and blue by the caller's image type,
// drop-out colour and emboss byte of the front side.
void ColourWeights(int nImageType, BYTE byDrop, BYTE byEmboss, int weights[3]);
// 3000 up to 300 dpi, 6000 above.
int LEDLimit(int nXResolution);
// Words above the limit scale all three down to it.
void ScaleToLimit(int words[3], int nLimit);
